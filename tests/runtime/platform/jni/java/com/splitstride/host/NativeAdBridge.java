package com.splitstride.host;

/** The native-ad bridge: the game only fetches it. */
public final class NativeAdBridge {
  private static final NativeAdBridge INSTANCE = new NativeAdBridge();

  public static NativeAdBridge getNativeAdManager() {
    return INSTANCE;
  }
}
