package com.splitstride.probe;

import android.content.Context;
import java.lang.ref.WeakReference;

/**
 * What the tests look through: a method that notes each kind of argument, one that
 * throws, and a watch on one object to see when nothing holds it any more.
 */
public final class Probe {
  public boolean flag;
  public int count;
  public long big;
  public double ratio;
  public float part;
  public short small;
  public char letter;
  public String text;
  public Object extra;
  public Context context;

  private static WeakReference<Object> watched;

  public void note(boolean flag, int count, long big, double ratio, String text, Object extra, Context context) {
    this.flag = flag;
    this.count = count;
    this.big = big;
    this.ratio = ratio;
    this.text = text;
    this.extra = extra;
    this.context = context;
  }

  public void noteNarrow(float part, short small, char letter) {
    this.part = part;
    this.small = small;
    this.letter = letter;
  }

  /** Throws; the reason is watched, so a test can see the caller let go of it. */
  public void refuse(String reason, Object extra) {
    watched = new WeakReference<>(reason);
    throw new IllegalStateException("refused: " + reason);
  }

  public void watch(Object o) {
    watched = new WeakReference<>(o);
  }

  /** True when the watched object is gone after a full collection. */
  public static boolean watchedCollected() {
    for (int i = 0; i < 3 && watched.get() != null; ++i) System.gc();
    return watched.get() == null;
  }
}
