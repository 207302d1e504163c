package com.splitstride.ads;

/** The ad SDK's splash ad, as the bridge gets it. */
public class SplashAd {
  public final String slot;

  public SplashAd(String slot) {
    this.slot = slot;
  }
}
