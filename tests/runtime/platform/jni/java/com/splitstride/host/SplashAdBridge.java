package com.splitstride.host;

import android.content.Context;
import com.splitstride.ads.SplashAd;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/** Puts the splash ad's view over the activity and takes it down; notes every call. */
public final class SplashAdBridge {
  /** Whether getSplashAdManager answers the bridge. */
  public static boolean present = true;
  private static final SplashAdBridge INSTANCE = new SplashAdBridge();

  /** The ad whose view is up, and the context it was put up in. */
  public SplashAd view;
  public Context viewContext;
  private final List<String> calls = new ArrayList<>();

  public static SplashAdBridge getSplashAdManager() {
    return present ? INSTANCE : null;
  }

  public void showSplashAd(Context context, SplashAd ad) {
    calls.add("showSplashAd(" + ad.slot + ")");
    viewContext = Objects.requireNonNull(context, "context");
    view = ad;
  }

  public void destorySplashView(Context context) {
    Objects.requireNonNull(context, "context");
    calls.add("destorySplashView");
    view = null;
    viewContext = null;
  }

  /** The calls so far, one a line; then none. */
  public String takeCalls() {
    String out = String.join("\n", calls);
    calls.clear();
    return out;
  }

  /** Not a void method: the bridge must not call it as one. */
  public int viewCount() {
    return view == null ? 0 : 1;
  }
}
