package com.splitstride.host;

import android.content.Context;

/** The game's activity. */
public class HostActivity extends Context {}
