#!/usr/bin/env python3
"""Writes the vector sources of the screens' pictures into tools/art/ui/ (docs/pictures.md).

    python3 tools/art/make_ui_svgs.py [OUT_DIR]

One shared look: a dark outline, a body lit from above, a thick darker lip below, a soft
white gloss on the upper half and a soft shadow under it all. Every picture is drawn at the
size (in pixels) it is rasterised at; tools/art/ui/sprites.txt lists them with their resource
paths. The output is plain SVG: edit it here, not in the .svg files, which are rewritten.
"""

import math
import os
import sys

OUTLINE = "#1B2A3A"

# Body colours of the buttons: (top, bottom, lip).
GREEN = ("#7BEA5B", "#2FB344", "#1E7A2E")
ORANGE = ("#FFC94A", "#F5861F", "#B35A0E")
BLUE = ("#6FD0FF", "#2C8BE6", "#1C5BA6")
RED = ("#FF7B6B", "#E0352B", "#9C1F18")
PURPLE = ("#C99BFF", "#8A4FE0", "#5B2FA3")
TEAL = ("#7FE7E0", "#22AFC0", "#167582")
GOLD = ("#FFE36B", "#F8B51E", "#B97A0A")
SLATE = ("#4A6584", "#2A3F58", "#18283A")


def svg(w, h, body, defs=""):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
        f"<defs>\n{SHADOW}{defs}</defs>\n{body}</svg>\n"
    )


SHADOW = (
    '<filter id="soft" x="-30%" y="-30%" width="160%" height="160%">'
    '<feGaussianBlur stdDeviation="6"/></filter>\n'
    '<filter id="softer" x="-30%" y="-30%" width="160%" height="160%">'
    '<feGaussianBlur stdDeviation="3"/></filter>\n'
)


def vgrad(gid, top, bottom, stops=None):
    s = stops or [(0, top), (1, bottom)]
    inner = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in s)
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{inner}</linearGradient>\n'


GLOSS = (
    '<linearGradient id="gloss" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#FFFFFF" stop-opacity="0.75"/>'
    '<stop offset="1" stop-color="#FFFFFF" stop-opacity="0.05"/></linearGradient>\n'
)


def rrect(x, y, w, h, r, attrs):
    return f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" rx="{r:.1f}" {attrs}/>\n'


def button(w, h, colours, extra=""):
    """A pill-cornered button face: shadow, lip, body, gloss; `extra` is drawn on the body."""
    top, bottom, lip = colours
    m = max(6, round(h * 0.06))  # room for the shadow
    lipH = round(h * 0.09)
    bw, bh = w - 2 * m, h - 2 * m - lipH
    r = min(bh * 0.42, 60)
    out = rrect(m, m + lipH * 1.4, bw, bh, r, 'fill="#000000" opacity="0.35" filter="url(#soft)"')
    out += rrect(m, m + lipH, bw, bh, r, f'fill="{lip}" stroke="{OUTLINE}" stroke-width="{max(3, h * 0.025):.1f}"')
    out += rrect(m, m, bw, bh, r, f'fill="url(#body)" stroke="{OUTLINE}" stroke-width="{max(3, h * 0.025):.1f}"')
    inset = max(5, h * 0.05)
    out += rrect(m + inset * 1.6, m + inset, bw - inset * 3.2, bh * 0.46, r * 0.8, 'fill="url(#gloss)"')
    out += extra
    return svg(w, h, out, vgrad("body", top, bottom) + GLOSS)


def video_mark(cx, cy, s):
    """A white camera with a play mark, `s` tall, centred at (cx, cy)."""
    w = s * 1.05
    x, y = cx - w / 2 - s * 0.18, cy - s * 0.36
    body = rrect(x, y, w, s * 0.72, s * 0.14, f'fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="{s * 0.06:.1f}"')
    lx = x + w
    lens = (f'<path d="M{lx - 2:.1f},{cy - s * 0.1:.1f} L{lx + s * 0.36:.1f},{cy - s * 0.3:.1f} '
            f'L{lx + s * 0.36:.1f},{cy + s * 0.3:.1f} L{lx - 2:.1f},{cy + s * 0.1:.1f} Z" fill="#FFFFFF" '
            f'stroke="{OUTLINE}" stroke-width="{s * 0.06:.1f}" stroke-linejoin="round"/>\n')
    px = x + w * 0.5
    play = (f'<path d="M{px - s * 0.13:.1f},{cy - s * 0.2:.1f} L{px + s * 0.2:.1f},{cy:.1f} '
            f'L{px - s * 0.13:.1f},{cy + s * 0.2:.1f} Z" fill="#F5861F"/>\n')
    return lens + body + play


def round_button(size, colours, glyph):
    """A round icon button: shadow, lip, body, gloss and a white glyph with a dark edge."""
    top, bottom, lip = colours
    c = size / 2
    r = size * 0.42
    lipH = size * 0.05
    out = f'<circle cx="{c}" cy="{c + lipH * 1.5}" r="{r}" fill="#000" opacity="0.35" filter="url(#soft)"/>\n'
    sw = size * 0.025
    out += f'<circle cx="{c}" cy="{c + lipH}" r="{r}" fill="{lip}" stroke="{OUTLINE}" stroke-width="{sw:.1f}"/>\n'
    out += f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#body)" stroke="{OUTLINE}" stroke-width="{sw:.1f}"/>\n'
    out += f'<ellipse cx="{c}" cy="{c - r * 0.45}" rx="{r * 0.7}" ry="{r * 0.42}" fill="url(#gloss)"/>\n'
    out += glyph
    return svg(size, size, out, vgrad("body", top, bottom) + GLOSS)


def glyph(path, size, fill="#FFFFFF", rule="evenodd"):
    """A white glyph with a drop shadow and a dark edge round its outside only (the fill is
    laid again over the stroke, so overlapping parts read as one shape)."""
    sw = size * 0.022
    return (f'<path d="{path}" fill="#000" opacity="0.3" transform="translate(0,{size * 0.02:.1f})" '
            f'fill-rule="{rule}" filter="url(#softer)"/>\n'
            f'<path d="{path}" fill="{fill}" stroke="{OUTLINE}" stroke-width="{2 * sw:.1f}" '
            f'stroke-linejoin="round" fill-rule="{rule}"/>\n'
            f'<path d="{path}" fill="{fill}" fill-rule="{rule}"/>\n')


def circle_path(cx, cy, r):
    return f"M{cx + r:.1f},{cy:.1f} A{r:.1f},{r:.1f} 0 1 0 {cx - r:.1f},{cy:.1f} A{r:.1f},{r:.1f} 0 1 0 {cx + r:.1f},{cy:.1f} Z"


def gear_path(cx, cy, ro, ri, hole, teeth=8):
    pts = []
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        step = 2 * math.pi / teeth
        for frac, rad in ((-0.28, ri), (-0.18, ro), (0.18, ro), (0.28, ri)):
            a = a0 + frac * step
            pts.append((cx + rad * math.sin(a), cy - rad * math.cos(a)))
    d = "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in pts) + " Z "
    return d + circle_path(cx, cy, hole)


def shirt_path(cx, cy, s):
    # A T-shirt, `s` wide, with a round neck.
    p = [(-0.2, -0.42), (-0.5, -0.28), (-0.62, 0.0), (-0.4, 0.1), (-0.34, 0.02), (-0.34, 0.44),
         (0.34, 0.44), (0.34, 0.02), (0.4, 0.1), (0.62, 0.0), (0.5, -0.28), (0.2, -0.42)]
    d = f"M{cx + p[0][0] * s:.1f},{cy + p[0][1] * s:.1f} "
    d += f"Q{cx:.1f},{cy - 0.22 * s:.1f} {cx + 0.2 * s:.1f},{cy - 0.42 * s:.1f} "
    d += " ".join(f"L{cx + x * s:.1f},{cy + y * s:.1f}" for x, y in reversed(p[:-1]))
    return d + " Z"


def coin(size):
    c = size / 2
    r = size * 0.44
    sw = size * 0.03
    defs = (
        '<radialGradient id="face" cx="0.4" cy="0.35" r="0.7">'
        '<stop offset="0" stop-color="#FFF6B0"/><stop offset="0.45" stop-color="#FFD23A"/>'
        '<stop offset="1" stop-color="#E89A0C"/></radialGradient>\n'
        + vgrad("rim", "#FFE27A", "#C47A06")
        + GLOSS
    )
    out = f'<ellipse cx="{c}" cy="{c + r * 0.9}" rx="{r * 0.8}" ry="{r * 0.16}" fill="#000" opacity="0.3" filter="url(#softer)"/>\n'
    out += f'<circle cx="{c}" cy="{c + size * 0.035}" r="{r}" fill="#A35F05" stroke="{OUTLINE}" stroke-width="{sw:.1f}"/>\n'
    out += f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#rim)" stroke="{OUTLINE}" stroke-width="{sw:.1f}"/>\n'
    out += f'<circle cx="{c}" cy="{c}" r="{r * 0.76}" fill="url(#face)" stroke="#C27A08" stroke-width="{sw * 0.8:.1f}"/>\n'
    # An embossed star: a darker copy below, the light one on top.
    star = []
    for i in range(10):
        a = math.pi * i / 5
        rad = r * (0.46 if i % 2 == 0 else 0.2)
        star.append((c + rad * math.sin(a), c - rad * math.cos(a) + r * 0.02))
    d = "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in star) + " Z"
    out += f'<path d="{d}" fill="#C47A06" transform="translate({sw * 0.6:.1f},{sw * 0.8:.1f})" stroke-linejoin="round"/>\n'
    out += f'<path d="{d}" fill="#FFF3A0" stroke="#E0A012" stroke-width="{sw * 0.4:.1f}" stroke-linejoin="round"/>\n'
    # The glint: a white arc on the upper left and a sparkle.
    out += (f'<path d="M{c - r * 0.62:.1f},{c - r * 0.1:.1f} A{r * 0.64:.1f},{r * 0.64:.1f} 0 0 1 {c - r * 0.1:.1f},{c - r * 0.62:.1f}" '
            f'fill="none" stroke="#FFFFFF" stroke-opacity="0.85" stroke-width="{sw * 1.3:.1f}" stroke-linecap="round"/>\n')
    sx, sy, sr = c + r * 0.5, c - r * 0.55, r * 0.2
    out += (f'<path d="M{sx},{sy - sr} Q{sx},{sy} {sx + sr},{sy} Q{sx},{sy} {sx},{sy + sr} Q{sx},{sy} {sx - sr},{sy} '
            f'Q{sx},{sy} {sx},{sy - sr} Z" fill="#FFFFFF"/>\n')
    return svg(size, size, out, defs)


def pill(w, h, fill, stroke, opacity=1.0, stroke_w=None, gloss=True):
    m = max(4, round(h * 0.06))
    r = (h - 2 * m) / 2
    sw = stroke_w or max(3, h * 0.05)
    out = rrect(m, m + h * 0.04, w - 2 * m, h - 2 * m, r, 'fill="#000" opacity="0.3" filter="url(#softer)"')
    out += rrect(m, m, w - 2 * m, h - 2 * m, r, f'fill="{fill}" fill-opacity="{opacity}" stroke="{stroke}" stroke-width="{sw:.1f}"')
    if gloss:
        out += rrect(m + r * 0.6, m + sw, w - 2 * m - r * 1.2, (h - 2 * m) * 0.42, r * 0.6, 'fill="url(#gloss)" opacity="0.45"')
    return svg(w, h, out, GLOSS)


def card(w, h, header=0, head=BLUE):
    """A panel: white-to-pale-blue card with a dark edge and an optional coloured header band."""
    m = 14
    r = 44
    sw = 6
    defs = vgrad("card", "#FFFFFF", "#D4E4F7") + vgrad("head", head[0], head[1]) + GLOSS
    out = rrect(m, m + 10, w - 2 * m, h - 2 * m, r, 'fill="#000" opacity="0.4" filter="url(#soft)"')
    out += rrect(m, m + 8, w - 2 * m, h - 2 * m - 8, r, f'fill="#8FA9C7" stroke="{OUTLINE}" stroke-width="{sw}"')
    out += rrect(m, m, w - 2 * m, h - 2 * m - 8, r, f'fill="url(#card)" stroke="{OUTLINE}" stroke-width="{sw}"')
    if header > 0:
        clip = rrect(m, m, w - 2 * m, h - 2 * m - 8, r, "").strip()
        band = rrect(m, m, w - 2 * m, header, 0, 'fill="url(#head)"').strip()
        out += (f'<clipPath id="cc">{clip}</clipPath>\n<g clip-path="url(#cc)">{band}'
                f'<rect x="{m}" y="{m + header - 4}" width="{w - 2 * m}" height="6" fill="{head[2]}"/></g>\n')
        out += rrect(m, m, w - 2 * m, h - 2 * m - 8, r, f'fill="none" stroke="{OUTLINE}" stroke-width="{sw}"')
        out += rrect(m + 40, m + 10, w - 2 * m - 80, header * 0.4, 20, 'fill="url(#gloss)" opacity="0.6"')
    return svg(w, h, out, defs)


def row(w, h):
    m = 4
    r = h * 0.3
    out = rrect(m, m + 4, w - 2 * m, h - 2 * m - 4, r, 'fill="#B3C7DE"')
    out += rrect(m, m, w - 2 * m, h - 2 * m - 4, r, 'fill="#EAF2FC" stroke="#9DB4CF" stroke-width="3"')
    return svg(w, h, out)


def switch(w, h, on):
    m = 6
    r = (h - 2 * m) / 2
    track = GREEN if on else ("#C9D2DC", "#8E9BA8", "#66717C")
    defs = vgrad("body", track[0], track[1]) + GLOSS
    out = rrect(m, m + 3, w - 2 * m, h - 2 * m, r, 'fill="#000" opacity="0.3" filter="url(#softer)"')
    out += rrect(m, m, w - 2 * m, h - 2 * m, r, f'fill="url(#body)" stroke="{OUTLINE}" stroke-width="5"')
    kx = w - m - r if on else m + r
    tx = m + (w - 2 * m - 2 * r) / 2 if on else w - m - (w - 2 * m - 2 * r) / 2
    word = "ON" if on else "OFF"
    out += (f'<text x="{tx:.1f}" y="{h / 2 + h * 0.14:.1f}" font-family="DejaVu Sans" font-weight="bold" '
            f'font-size="{h * 0.36:.1f}" text-anchor="middle" fill="#FFFFFF" stroke="{track[2]}" stroke-width="3" '
            f'paint-order="stroke">{word}</text>\n')
    out += f'<circle cx="{kx:.1f}" cy="{h / 2 + 3:.1f}" r="{r - 6:.1f}" fill="#000" opacity="0.35" filter="url(#softer)"/>\n'
    out += f'<circle cx="{kx:.1f}" cy="{h / 2:.1f}" r="{r - 6:.1f}" fill="url(#knob)" stroke="{OUTLINE}" stroke-width="4"/>\n'
    return svg(w, h, out, defs + vgrad("knob", "#FFFFFF", "#D7DEE6"))


def music_heads(s):
    return circle_path(s * 0.33, s * 0.71, s * 0.12) + " " + circle_path(s * 0.71, s * 0.63, s * 0.12)


def music_path(s):
    # The stems and the beam of two quavers in a square of side s; their heads lie over them.
    return (f"M{s * 0.36:.1f},{s * 0.72:.1f} L{s * 0.36:.1f},{s * 0.26:.1f} L{s * 0.82:.1f},{s * 0.16:.1f} "
            f"L{s * 0.82:.1f},{s * 0.64:.1f} L{s * 0.74:.1f},{s * 0.64:.1f} L{s * 0.74:.1f},{s * 0.3:.1f} "
            f"L{s * 0.44:.1f},{s * 0.36:.1f} L{s * 0.44:.1f},{s * 0.72:.1f} Z")


def speaker_path(s):
    return (f"M{s * 0.16:.1f},{s * 0.38:.1f} L{s * 0.32:.1f},{s * 0.38:.1f} L{s * 0.54:.1f},{s * 0.2:.1f} "
            f"L{s * 0.54:.1f},{s * 0.8:.1f} L{s * 0.32:.1f},{s * 0.62:.1f} L{s * 0.16:.1f},{s * 0.62:.1f} Z")


def icon_badge(size, colours, inner):
    """A small round coloured badge with a white drawing: the settings rows' icons."""
    return round_button(size, colours, inner)


def hand(size):
    s = size
    # A pointing hand (index finger up) in a white glove, with tap rings above the finger.
    d = (f"M{s * 0.42:.1f},{s * 0.9:.1f} L{s * 0.33:.1f},{s * 0.66:.1f} "
         f"Q{s * 0.25:.1f},{s * 0.52:.1f} {s * 0.3:.1f},{s * 0.5:.1f} Q{s * 0.36:.1f},{s * 0.48:.1f} {s * 0.42:.1f},{s * 0.58:.1f} "
         f"L{s * 0.42:.1f},{s * 0.26:.1f} Q{s * 0.42:.1f},{s * 0.18:.1f} {s * 0.485:.1f},{s * 0.18:.1f} "
         f"Q{s * 0.55:.1f},{s * 0.18:.1f} {s * 0.55:.1f},{s * 0.26:.1f} L{s * 0.55:.1f},{s * 0.44:.1f} "
         f"Q{s * 0.6:.1f},{s * 0.4:.1f} {s * 0.64:.1f},{s * 0.45:.1f} Q{s * 0.69:.1f},{s * 0.42:.1f} {s * 0.73:.1f},{s * 0.48:.1f} "
         f"Q{s * 0.79:.1f},{s * 0.46:.1f} {s * 0.81:.1f},{s * 0.54:.1f} L{s * 0.8:.1f},{s * 0.72:.1f} "
         f"Q{s * 0.78:.1f},{s * 0.82:.1f} {s * 0.72:.1f},{s * 0.9:.1f} Z")
    out = ""
    for k, op in ((0.13, 0.9), (0.2, 0.5)):
        out += (f'<path d="M{s * (0.485 - k):.1f},{s * 0.2:.1f} A{s * k:.1f},{s * k:.1f} 0 0 1 {s * (0.485 + k):.1f},{s * 0.2:.1f}" '
                f'fill="none" stroke="#FFFFFF" stroke-opacity="{op}" stroke-width="{s * 0.035:.1f}" stroke-linecap="round"/>\n')
    out += glyph(d, s)
    out += (f'<path d="M{s * 0.55:.1f},{s * 0.44:.1f} L{s * 0.55:.1f},{s * 0.56:.1f} M{s * 0.64:.1f},{s * 0.45:.1f} '
            f'L{s * 0.64:.1f},{s * 0.58:.1f} M{s * 0.73:.1f},{s * 0.48:.1f} L{s * 0.73:.1f},{s * 0.6:.1f}" '
            f'stroke="{OUTLINE}" stroke-width="{s * 0.02:.1f}" stroke-linecap="round"/>\n')
    out += rrect(s * 0.4, s * 0.86, s * 0.36, s * 0.1, s * 0.03, f'fill="#2C8BE6" stroke="{OUTLINE}" stroke-width="{s * 0.02:.1f}"')
    return svg(s, s, out)


def logo(w, h):
    fam = 'font-family="DejaVu Sans" font-weight="bold" font-style="oblique"'
    defs = vgrad("fillA", "#FFF27A", "#FF9A1F", [(0, "#FFF7A8"), (0.5, "#FFD13A"), (1, "#FF8A1A")])
    defs += vgrad("fillB", "#8CF0FF", "#2C8BE6", [(0, "#B8F6FF"), (0.5, "#4FC6FF"), (1, "#2F7FE8")])
    out = ""
    lines = (("SPLIT", h * 0.42, "fillA", w * 0.47), ("STRIDE", h * 0.86, "fillB", w * 0.53))
    fs = h * 0.4
    for word, y, fill, x in lines:
        t = f'x="{x:.1f}" y="{y:.1f}" {fam} font-size="{fs:.1f}" text-anchor="middle" letter-spacing="{fs * 0.02:.1f}"'
        out += f'<text {t} fill="#000" opacity="0.45" transform="translate(0,{h * 0.035:.1f})" filter="url(#soft)">{word}</text>\n'
        out += f'<text {t} fill="none" stroke="{OUTLINE}" stroke-width="{fs * 0.16:.1f}" stroke-linejoin="round">{word}</text>\n'
        out += f'<text {t} fill="url(#{fill})" stroke="#FFFFFF" stroke-width="{fs * 0.03:.1f}" stroke-linejoin="round">{word}</text>\n'
    # A speed swoosh under the words.
    out += (f'<path d="M{w * 0.1:.1f},{h * 0.93:.1f} Q{w * 0.5:.1f},{h * 0.86:.1f} {w * 0.93:.1f},{h * 0.9:.1f} '
            f'Q{w * 0.5:.1f},{h * 0.97:.1f} {w * 0.1:.1f},{h * 0.93:.1f} Z" fill="#FFFFFF" opacity="0.85"/>\n')
    return svg(w, h, out, defs)


def banner(w, h, colours):
    """A ribbon behind a screen's title: a pill body with folded tails."""
    top, bottom, lip = colours
    m = 10
    tail = h * 0.55
    defs = vgrad("body", top, bottom) + GLOSS
    out = ""
    for side in (-1, 1):
        x0 = m if side < 0 else w - m
        xi = x0 - side * tail
        pts = [(x0, h * 0.3), (xi, h * 0.3), (xi, h * 0.86), (x0, h * 0.86), (x0 - side * tail * -0.0 + side * -tail * 0.35, h * 0.58)]
        pts = [(x0, h * 0.28), (xi + side * 10, h * 0.28), (xi + side * 10, h * 0.88), (x0, h * 0.88), (x0 - side * tail * 0.4, h * 0.58)]
        d = "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in pts) + " Z"
        out += f'<path d="{d}" fill="{lip}" stroke="{OUTLINE}" stroke-width="5" stroke-linejoin="round"/>\n'
    bx, bw = m + tail * 0.75, w - 2 * (m + tail * 0.75)
    out += rrect(bx, h * 0.12 + 8, bw, h * 0.66, 18, 'fill="#000" opacity="0.3" filter="url(#soft)"')
    out += rrect(bx, h * 0.12, bw, h * 0.66, 18, f'fill="url(#body)" stroke="{OUTLINE}" stroke-width="6"')
    out += rrect(bx + 24, h * 0.12 + 8, bw - 48, h * 0.26, 12, 'fill="url(#gloss)" opacity="0.7"')
    return svg(w, h, out, defs)


def meter(w, h, cx, cy, r_out, r_in):
    """The multiplier dial: seven sectors over the upper half turn, x5 in the middle."""
    colours = ["#2C8BE6", "#8A4FE0", "#F5861F", "#E0352B", "#F5861F", "#8A4FE0", "#2C8BE6"]
    lights = ["#6FD0FF", "#C99BFF", "#FFC94A", "#FF7B6B", "#FFC94A", "#C99BFF", "#6FD0FF"]
    out = ""
    rim = r_out + 22
    out += (f'<path d="M{cx - rim:.1f},{cy:.1f} A{rim:.1f},{rim:.1f} 0 0 1 {cx + rim:.1f},{cy:.1f} Z" '
            f'fill="#000" opacity="0.4" transform="translate(0,10)" filter="url(#soft)"/>\n')
    out += (f'<path d="M{cx - rim:.1f},{cy + 26:.1f} L{cx - rim:.1f},{cy:.1f} A{rim:.1f},{rim:.1f} 0 0 1 {cx + rim:.1f},{cy:.1f} '
            f'L{cx + rim:.1f},{cy + 26:.1f} Z" fill="url(#rim)" stroke="{OUTLINE}" stroke-width="6" stroke-linejoin="round"/>\n')
    step = 180 / 7
    for i in range(7):
        a0 = math.radians(-90 + i * step)
        a1 = math.radians(-90 + (i + 1) * step)
        def p(rad, a):
            return cx + rad * math.sin(a), cy - rad * math.cos(a)
        x0, y0 = p(r_out, a0)
        x1, y1 = p(r_out, a1)
        x2, y2 = p(r_in, a1)
        x3, y3 = p(r_in, a0)
        d = (f"M{x0:.1f},{y0:.1f} A{r_out},{r_out} 0 0 1 {x1:.1f},{y1:.1f} L{x2:.1f},{y2:.1f} "
             f"A{r_in},{r_in} 0 0 0 {x3:.1f},{y3:.1f} Z")
        out += f'<defs>{vgrad(f"s{i}", lights[i], colours[i])}</defs>\n'
        out += f'<path d="{d}" fill="url(#s{i})" stroke="{OUTLINE}" stroke-width="5" stroke-linejoin="round"/>\n'
    # The gloss over the upper band.
    out += (f'<path d="M{cx - r_out + 14:.1f},{cy - 4:.1f} A{r_out - 14:.1f},{r_out - 14:.1f} 0 0 1 {cx + r_out - 14:.1f},{cy - 4:.1f} '
            f'L{cx + r_out - 50:.1f},{cy - 4:.1f} A{r_out - 50:.1f},{r_out - 50:.1f} 0 0 0 {cx - r_out + 50:.1f},{cy - 4:.1f} Z" '
            f'fill="#FFFFFF" opacity="0.22"/>\n')
    # The inner dial face.
    out += (f'<path d="M{cx - r_in:.1f},{cy:.1f} A{r_in:.1f},{r_in:.1f} 0 0 1 {cx + r_in:.1f},{cy:.1f} Z" '
            f'fill="url(#face)" stroke="{OUTLINE}" stroke-width="5"/>\n')
    for k in range(15):
        a = math.radians(-90 + k * 180 / 14)
        ra, rb = r_in - 14, r_in - (34 if k % 2 == 0 else 24)
        out += (f'<line x1="{cx + ra * math.sin(a):.1f}" y1="{cy - ra * math.cos(a):.1f}" x2="{cx + rb * math.sin(a):.1f}" '
                f'y2="{cy - rb * math.cos(a):.1f}" stroke="#FFFFFF" stroke-opacity="0.6" stroke-width="5" stroke-linecap="round"/>\n')
    defs = vgrad("rim", "#FFE36B", "#C98A10") + vgrad("face", "#3A5676", "#1B2A3A")
    return svg(w, h, out, defs)


def arrow(w, h, pivot_y, tip_y, hub):
    cx = w / 2
    defs = vgrad("body", "#FFFFFF", "#D7DEE6") + vgrad("hub", "#FFE36B", "#C98A10")
    half = w * 0.26
    d = (f"M{cx:.1f},{tip_y:.1f} L{cx + half:.1f},{pivot_y - hub * 0.3:.1f} L{cx:.1f},{pivot_y + hub * 0.4:.1f} "
         f"L{cx - half:.1f},{pivot_y - hub * 0.3:.1f} Z")
    out = f'<path d="{d}" fill="#000" opacity="0.35" transform="translate(4,6)" filter="url(#softer)"/>\n'
    out += f'<path d="{d}" fill="url(#body)" stroke="{OUTLINE}" stroke-width="5" stroke-linejoin="round"/>\n'
    out += (f'<path d="M{cx:.1f},{tip_y + 10:.1f} L{cx:.1f},{pivot_y - hub:.1f}" stroke="#E0352B" stroke-width="6" '
            f'stroke-linecap="round"/>\n')
    out += f'<circle cx="{cx}" cy="{pivot_y}" r="{hub}" fill="url(#hub)" stroke="{OUTLINE}" stroke-width="5"/>\n'
    out += f'<circle cx="{cx - hub * 0.25:.1f}" cy="{pivot_y - hub * 0.3:.1f}" r="{hub * 0.3:.1f}" fill="#FFFFFF" opacity="0.7"/>\n'
    return svg(w, h, out, defs)


def spinner(size):
    c = size / 2
    out = ""
    n = 12
    for i in range(n):
        a = 2 * math.pi * i / n
        op = 0.15 + 0.85 * (i / (n - 1))
        rad = size * (0.045 + 0.04 * i / (n - 1))
        x, y = c + size * 0.36 * math.sin(a), c - size * 0.36 * math.cos(a)
        out += (f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{rad:.1f}" fill="#FFD23A" fill-opacity="{op:.2f}" '
                f'stroke="{OUTLINE}" stroke-opacity="{op:.2f}" stroke-width="3"/>\n')
    return svg(size, size, out)


def flag_badge(size, start):
    c = size / 2
    r = size * 0.42
    cols = GREEN if start else GOLD
    out = f'<circle cx="{c}" cy="{c + 4}" r="{r}" fill="#000" opacity="0.35" filter="url(#softer)"/>\n'
    out += f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#body)" stroke="{OUTLINE}" stroke-width="{size * 0.04:.1f}"/>\n'
    out += f'<ellipse cx="{c}" cy="{c - r * 0.45}" rx="{r * 0.65}" ry="{r * 0.38}" fill="url(#gloss)"/>\n'
    s = size
    if start:
        # A runner's chevrons: go.
        for dx in (-0.12, 0.08):
            d = (f"M{s * (0.38 + dx):.1f},{s * 0.3:.1f} L{s * (0.56 + dx):.1f},{s * 0.5:.1f} L{s * (0.38 + dx):.1f},{s * 0.7:.1f}")
            out += (f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="{s * 0.14:.1f}" stroke-linecap="round" stroke-linejoin="round"/>\n'
                    f'<path d="{d}" fill="none" stroke="#FFFFFF" stroke-width="{s * 0.08:.1f}" stroke-linecap="round" stroke-linejoin="round"/>\n')
    else:
        # A chequered finish flag on a pole.
        px, top = s * 0.32, s * 0.24
        fw, fh = s * 0.42, s * 0.3
        out += f'<rect x="{px - s * 0.03:.1f}" y="{top:.1f}" width="{s * 0.06:.1f}" height="{s * 0.54:.1f}" rx="{s * 0.02:.1f}" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="{s * 0.025:.1f}"/>\n'
        out += f'<rect x="{px:.1f}" y="{top:.1f}" width="{fw:.1f}" height="{fh:.1f}" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="{s * 0.03:.1f}"/>\n'
        cw, ch = fw / 4, fh / 3
        for i in range(4):
            for j in range(3):
                if (i + j) % 2 == 0:
                    out += f'<rect x="{px + i * cw:.1f}" y="{top + j * ch:.1f}" width="{cw:.1f}" height="{ch:.1f}" fill="{OUTLINE}"/>\n'
        out += f'<rect x="{px:.1f}" y="{top:.1f}" width="{fw:.1f}" height="{fh:.1f}" fill="none" stroke="{OUTLINE}" stroke-width="{s * 0.03:.1f}"/>\n'
    return svg(size, size, out, vgrad("body", cols[0], cols[1]) + GLOSS)


def track(w, h):
    m = 4
    r = (h - 2 * m) / 2
    out = rrect(m, m + 3, w - 2 * m, h - 2 * m, r, 'fill="#000" opacity="0.35" filter="url(#softer)"')
    out += rrect(m, m, w - 2 * m, h - 2 * m, r, f'fill="url(#body)" stroke="#FFFFFF" stroke-width="{h * 0.08:.1f}"')
    out += rrect(m + h * 0.1, m + h * 0.1, w - 2 * m - h * 0.2, h - 2 * m - h * 0.2, r * 0.8, f'fill="none" stroke="{OUTLINE}" stroke-width="{h * 0.05:.1f}"')
    return svg(w, h, out, vgrad("body", "#152232", "#2E4560"))


def lock(size):
    s = size
    out = f'<circle cx="{s / 2}" cy="{s / 2 + 3}" r="{s * 0.44}" fill="#000" opacity="0.3" filter="url(#softer)"/>\n'
    out += f'<circle cx="{s / 2}" cy="{s / 2}" r="{s * 0.44}" fill="url(#body)" stroke="{OUTLINE}" stroke-width="{s * 0.04:.1f}"/>\n'
    out += (f'<path d="M{s * 0.36:.1f},{s * 0.48:.1f} L{s * 0.36:.1f},{s * 0.38:.1f} A{s * 0.14:.1f},{s * 0.14:.1f} 0 0 1 {s * 0.64:.1f},{s * 0.38:.1f} '
            f'L{s * 0.64:.1f},{s * 0.48:.1f}" fill="none" stroke="{OUTLINE}" stroke-width="{s * 0.11:.1f}"/>\n')
    out += (f'<path d="M{s * 0.36:.1f},{s * 0.48:.1f} L{s * 0.36:.1f},{s * 0.38:.1f} A{s * 0.14:.1f},{s * 0.14:.1f} 0 0 1 {s * 0.64:.1f},{s * 0.38:.1f} '
            f'L{s * 0.64:.1f},{s * 0.48:.1f}" fill="none" stroke="#E6ECF2" stroke-width="{s * 0.055:.1f}"/>\n')
    out += rrect(s * 0.28, s * 0.45, s * 0.44, s * 0.32, s * 0.06, f'fill="url(#gold)" stroke="{OUTLINE}" stroke-width="{s * 0.035:.1f}"')
    out += f'<circle cx="{s / 2}" cy="{s * 0.58}" r="{s * 0.045:.1f}" fill="{OUTLINE}"/>\n'
    out += f'<rect x="{s * 0.485:.1f}" y="{s * 0.58:.1f}" width="{s * 0.03:.1f}" height="{s * 0.1:.1f}" fill="{OUTLINE}"/>\n'
    return svg(s, s, out, vgrad("body", "#6B7F95", "#3A4B5E") + vgrad("gold", "#FFE36B", "#D9920E"))


def vibrate_inner(s):
    out = rrect(s * 0.38, s * 0.24, s * 0.24, s * 0.44, s * 0.05, f'fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="{s * 0.025:.1f}"')
    out += rrect(s * 0.41, s * 0.29, s * 0.18, s * 0.3, s * 0.02, 'fill="#22AFC0"')
    for side in (-1, 1):
        x = s * 0.5 + side * s * 0.2
        d = f"M{x:.1f},{s * 0.3:.1f} L{x + side * s * 0.05:.1f},{s * 0.38:.1f} L{x:.1f},{s * 0.46:.1f} L{x + side * s * 0.05:.1f},{s * 0.54:.1f} L{x:.1f},{s * 0.62:.1f}"
        out += f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="{s * 0.07:.1f}" stroke-linecap="round" stroke-linejoin="round"/>\n'
        out += f'<path d="{d}" fill="none" stroke="#FFFFFF" stroke-width="{s * 0.035:.1f}" stroke-linecap="round" stroke-linejoin="round"/>\n'
    return out


def speaker_inner(s):
    out = glyph(speaker_path(s), s)
    for k in (0.14, 0.24):
        d = f"M{s * (0.58):.1f},{s * (0.5 - k):.1f} A{s * k:.1f},{s * k:.1f} 0 0 1 {s * 0.58:.1f},{s * (0.5 + k):.1f}"
        out += f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="{s * 0.085:.1f}" stroke-linecap="round"/>\n'
        out += f'<path d="{d}" fill="none" stroke="#FFFFFF" stroke-width="{s * 0.045:.1f}" stroke-linecap="round"/>\n'
    return out


def mute_slash(size):
    s = size
    return (f'<line x1="{s * 0.22:.1f}" y1="{s * 0.22:.1f}" x2="{s * 0.78:.1f}" y2="{s * 0.78:.1f}" stroke="{OUTLINE}" '
            f'stroke-width="{s * 0.16:.1f}" stroke-linecap="round"/>\n'
            f'<line x1="{s * 0.22:.1f}" y1="{s * 0.22:.1f}" x2="{s * 0.78:.1f}" y2="{s * 0.78:.1f}" stroke="#FF4A3D" '
            f'stroke-width="{s * 0.09:.1f}" stroke-linecap="round"/>\n')


def shop_back(w, h):
    """The shop's backdrop, stretched over the screen: deep blue to violet, soft rays from
    behind the preview, a faint diamond pattern and a darker foot. Drawn at half size: it is
    all soft shapes."""
    cx, cy = w / 2, h * 0.3
    defs = (vgrad("sky", "#2E6BD6", "#2A1F6E", [(0, "#3A86E8"), (0.45, "#3354C4"), (1, "#2A1F6E")])
            + '<radialGradient id="glow" cx="0.5" cy="0.3" r="0.6">'
            '<stop offset="0" stop-color="#9FE0FF" stop-opacity="0.55"/>'
            '<stop offset="1" stop-color="#9FE0FF" stop-opacity="0"/></radialGradient>\n'
            + '<linearGradient id="foot" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#0C0A26" stop-opacity="0"/>'
            '<stop offset="1" stop-color="#0C0A26" stop-opacity="0.7"/></linearGradient>\n'
            + '<pattern id="dia" width="48" height="48" patternUnits="userSpaceOnUse">'
            '<path d="M24,4 L44,24 L24,44 L4,24 Z" fill="none" stroke="#FFFFFF" stroke-width="2" opacity="0.07"/>'
            '</pattern>\n')
    out = f'<rect width="{w}" height="{h}" fill="url(#sky)"/>\n'
    rays = []
    for i in range(16):
        a0 = 2 * math.pi * i / 16
        a1 = a0 + math.pi / 16
        r = h * 1.2
        rays.append(f"M{cx:.1f},{cy:.1f} L{cx + r * math.cos(a0):.1f},{cy + r * math.sin(a0):.1f} "
                    f"L{cx + r * math.cos(a1):.1f},{cy + r * math.sin(a1):.1f} Z")
    out += f'<path d="{" ".join(rays)}" fill="#FFFFFF" opacity="0.06"/>\n'
    out += f'<rect width="{w}" height="{h}" fill="url(#dia)"/>\n'
    out += f'<rect width="{w}" height="{h}" fill="url(#glow)"/>\n'
    out += f'<rect y="{h * 0.7:.1f}" width="{w}" height="{h * 0.3:.1f}" fill="url(#foot)"/>\n'
    return svg(w, h, out, defs)


def preview_frame(w, h):
    """The shop's preview window: a gold-rimmed card with a spotlit back and a round podium
    where the turning character stands."""
    m, r = 12, 46
    defs = ('<radialGradient id="spot" cx="0.5" cy="0.42" r="0.62">'
            '<stop offset="0" stop-color="#DDF3FF"/><stop offset="0.55" stop-color="#7FB8F0"/>'
            '<stop offset="1" stop-color="#3B63B8"/></radialGradient>\n'
            + vgrad("rim", "#FFE36B", "#C9860E")
            + vgrad("top", "#FFFFFF", "#C9D8EC")
            + vgrad("side", "#7F96B8", "#4A5F82"))
    out = rrect(m, m + 10, w - 2 * m, h - 2 * m - 6, r, 'fill="#000" opacity="0.4" filter="url(#soft)"')
    out += rrect(m, m, w - 2 * m, h - 2 * m - 6, r, f'fill="url(#rim)" stroke="{OUTLINE}" stroke-width="6"')
    inner = 16
    out += rrect(m + inner, m + inner, w - 2 * (m + inner), h - 2 * (m + inner) - 6, r - inner,
                 f'fill="url(#spot)" stroke="{OUTLINE}" stroke-width="5"')
    # The podium: a thick disc under the feet (they stand near 84 % of the height).
    px, py, prx, pry = w / 2, h * 0.84, w * 0.2, h * 0.055
    out += f'<ellipse cx="{px}" cy="{py + pry * 1.2:.1f}" rx="{prx * 1.08:.1f}" ry="{pry * 1.3:.1f}" fill="#000" opacity="0.25" filter="url(#softer)"/>\n'
    out += (f'<path d="M{px - prx:.1f},{py:.1f} L{px - prx:.1f},{py + pry * 0.9:.1f} '
            f'A{prx:.1f},{pry:.1f} 0 0 0 {px + prx:.1f},{py + pry * 0.9:.1f} L{px + prx:.1f},{py:.1f} Z" '
            f'fill="url(#side)" stroke="{OUTLINE}" stroke-width="4"/>\n')
    out += f'<ellipse cx="{px}" cy="{py:.1f}" rx="{prx:.1f}" ry="{pry:.1f}" fill="url(#top)" stroke="{OUTLINE}" stroke-width="4"/>\n'
    out += f'<ellipse cx="{px}" cy="{py:.1f}" rx="{prx * 0.72:.1f}" ry="{pry * 0.62:.1f}" fill="none" stroke="#FFD23A" stroke-width="4" opacity="0.8"/>\n'
    return svg(w, h, out, defs)


def price_badge(w, h):
    """A shop cell's price pill: light, so both the white price (with its dark halo) and the
    red of a price out of reach read on it."""
    m = max(4, round(h * 0.06))
    r = (h - 2 * m) / 2
    defs = vgrad("body", "#DCE7F4", "#A3B8D3") + GLOSS
    out = rrect(m, m + h * 0.05, w - 2 * m, h - 2 * m, r, 'fill="#000" opacity="0.3" filter="url(#softer)"')
    out += rrect(m, m + h * 0.04, w - 2 * m, h - 2 * m, r, f'fill="#8FA3BD" stroke="{OUTLINE}" stroke-width="{h * 0.06:.1f}"')
    out += rrect(m, m, w - 2 * m, h - 2 * m - h * 0.04, r, f'fill="url(#body)" stroke="{OUTLINE}" stroke-width="{h * 0.06:.1f}"')
    return svg(w, h, out, defs)


def pictures():
    """Every source: file name (without .svg) and its text."""
    s = 260
    gear = glyph(gear_path(s / 2, s / 2 - 2, s * 0.27, s * 0.2, s * 0.085, 8), s)
    shirt = glyph(shirt_path(s / 2, s / 2 + 2, s * 0.46), s)
    b = 144
    yield "coin", coin(160)
    yield "icon_settings", round_button(s, TEAL, gear)
    yield "icon_skins", round_button(s, PURPLE, shirt)
    yield "button_start", button(640, 200, GREEN)
    yield "button_green", button(600, 170, GREEN)
    yield "button_bonus", button(640, 180, ORANGE, video_mark(96, 80, 62))
    yield "button_revive", button(640, 180, BLUE)
    yield "button_close", button(400, 130, RED)
    yield "meter", meter(720, 420, 360, 370, 340, 215)
    yield "meter_arrow", arrow(72, 280, 245, 12, 30)
    yield "spinner", spinner(320)
    yield "lock", lock(116)
    yield "badge_level", pill(320, 104, "#1B2A3A", "#FFD23A", 0.88)
    yield "pill_gold", pill(340, 110, "#1B2A3A", "#FFD23A", 0.75)
    yield "progress_track", track(1400, 88)
    yield "progress_start", flag_badge(160, True)
    yield "progress_finish", flag_badge(160, False)
    yield "panel_settings", card(620, 560, header=120)
    yield "panel_wait", card(820, 560, header=130, head=ORANGE)
    yield "row_setting", row(540, 120)
    yield "switch_on", switch(300, 140, True)
    yield "switch_off", switch(300, 140, False)
    yield "icon_music", icon_badge(b, BLUE, glyph(music_path(b), b) + glyph(music_heads(b), b))
    yield "icon_sound", icon_badge(b, ORANGE, speaker_inner(b))
    yield "icon_vibrate", icon_badge(b, TEAL, vibrate_inner(b))
    yield "icon_muted", svg(b, b, mute_slash(b))
    yield "hand", hand(200)
    yield "logo", logo(960, 440)
    yield "countdown", round_button(360, BLUE, "")
    yield "tab_on", button(430, 100, ORANGE)
    yield "tab_off", button(430, 100, SLATE)
    yield "banner_gold", banner(1000, 220, GOLD)
    yield "banner_red", banner(1000, 220, RED)
    yield "banner_purple", banner(800, 176, PURPLE)
    yield "shop_back", shop_back(540, 960)
    yield "preview_frame", preview_frame(1000, 600)
    yield "badge_price", price_badge(256, 108)
    yield "hint_back", pill(880, 150, "#1B2A3A", "#FFFFFF", 0.62, stroke_w=4, gloss=False)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "ui")
    os.makedirs(out, exist_ok=True)
    for name, text in pictures():
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
    print(f"wrote the sources into {out}")


if __name__ == "__main__":
    main()
