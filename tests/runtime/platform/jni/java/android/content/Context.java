package android.content;

/** The one thing the bridges need of Android here: something to show a view in. */
public class Context {}
