package com.splitstride.host;

/** The player the game runs in; it keeps the activity where native code finds it. */
public final class HostPlayer {
  public static HostActivity currentActivity = new HostActivity();

  private HostPlayer() {}
}
