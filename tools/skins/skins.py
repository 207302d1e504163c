"""The skins of the shop: one entry per skin, in catalogue order. To add a skin, add an entry
to its tab and run tools/make_shop_content; every model, the catalogue and the icons follow.

An entry:
  name    the model's resource name (assets/Cars/<name>.prefab.json), one short ASCII word
  icon    the icon's resource name (assets/Icons/<icon>.png); by habit the name
  atype   1 gold, 2 rewarded videos, 3 (or another number) not sold
  avalue  the price in gold or the number of videos; 0 where unused
  colors  body, head, hands, legs, shoes, flame (the speed-up fire) and core (its centre)
  shapes  primitives and sizes of the body parts: ROUND or BOXY, or shapes(ROUND, ...) with some changed
  extras  decoration: (parent, name, primitive, size, colour, position[, rotation[, segments]])
          with parent one of "Head", "Torso", "Hips". At most five a skin, so that a model
          keeps to 25 objects.

Frame of a model: the figure faces -Z, its left is +X, its back +Z. The head's centre is at
y 1.435 above the feet's ground, the torso's at 1.015, the hips' at 0.715.

Indexes are part of players' saved records: append new skins at the end of a tab, never
reorder or remove one.
"""

# Shapes most skins share; an entry's "shapes" overrides some of them.
ROUND = {"hips": "sphere", "torso": "cylinder", "torso_size": [0.4, 0.46, 0.28], "head": "sphere",
         "head_size": [0.34, 0.34, 0.34], "sleeve": "cylinder", "leg": "cylinder", "shoe": ("box", [0.18, 0.13, 0.32])}
BOXY = {"hips": "box", "torso": "box", "torso_size": [0.48, 0.5, 0.3], "head": "box",
        "head_size": [0.36, 0.3, 0.3], "sleeve": "box", "leg": "box", "shoe": ("box", [0.22, 0.12, 0.34])}


def shapes(base, **changes):
    out = dict(base)
    out.update(changes)
    return out


def eyes(y=0.03, z=-0.15, dx=0.07, size=(0.06, 0.07, 0.04), color="#263238"):
    return [("Head", "EyeL", "sphere", list(size), color, (dx, y, z), None, 12),
            ("Head", "EyeR", "sphere", list(size), color, (-dx, y, z), None, 12)]


TABS = [
    # Tab 0: body skins, shown in the shop's preview.
    [
        {"name": "Sprinter", "icon": "Sprinter", "atype": 1, "avalue": 0,
         "colors": {"body": "#FF5A36", "head": "#FFD54F", "hands": "#FFD54F", "legs": "#1E88E5", "shoes": "#FFFFFF",
                    "flame": "#FF9800", "core": "#FFF176"},
         "shapes": ROUND,
         "extras": eyes() + [("Head", "Cap", "sphere", [0.36, 0.14, 0.38], "#FF5A36", (0, 0.13, -0.02), None, 16)]},
        {"name": "Robo", "icon": "Robo", "atype": 1, "avalue": 10,
         "colors": {"body": "#26C6DA", "head": "#B0BEC5", "hands": "#FFEB3B", "legs": "#546E7A", "shoes": "#AB47BC",
                    "flame": "#40C4FF", "core": "#E1F5FE"},
         "shapes": BOXY,
         "extras": [("Head", "Visor", "box", [0.28, 0.09, 0.02], "#00E5FF", (0, 0.02, -0.155)),
                    ("Head", "Antenna", "cylinder", [0.03, 0.16, 0.03], "#455A64", (0, 0.22, 0), None, 8),
                    ("Head", "Bulb", "sphere", [0.08, 0.08, 0.08], "#FF1744", (0, 0.32, 0), None, 12)]},
        {"name": "Ninja", "icon": "Ninja", "atype": 2, "avalue": 3,
         "colors": {"body": "#311B92", "head": "#311B92", "hands": "#212121", "legs": "#1A1A2E", "shoes": "#212121",
                    "flame": "#E040FB", "core": "#F8BBD0"},
         "shapes": shapes(ROUND, hips="box", torso_size=[0.36, 0.5, 0.24], head_size=[0.32, 0.36, 0.32],
                          shoe=("box", [0.16, 0.1, 0.3])),
         "extras": [("Head", "Band", "cylinder", [0.34, 0.06, 0.34], "#E53935", (0, 0.06, 0), None, 16),
                    ("Head", "Tail", "box", [0.05, 0.04, 0.2], "#E53935", (0.04, 0.06, 0.2), (30, 20, 0)),
                    ("Head", "Eyes", "box", [0.2, 0.05, 0.02], "#FFF8E1", (0, 0.0, -0.155))]},
        {"name": "Dino", "icon": "Dino", "atype": 1, "avalue": 40,
         "colors": {"body": "#43C24A", "head": "#5ED35A", "hands": "#5ED35A", "legs": "#2E9E3E", "shoes": "#FFB300",
                    "flame": "#76FF03", "core": "#F4FF81"},
         "shapes": shapes(ROUND, torso="sphere", torso_size=[0.46, 0.52, 0.36], head_size=[0.36, 0.33, 0.38],
                          shoe=("box", [0.2, 0.12, 0.32])),
         "extras": eyes(y=0.08, z=-0.16, dx=0.08, size=(0.07, 0.08, 0.05)) + [
             ("Head", "Snout", "sphere", [0.28, 0.16, 0.22], "#9BE67F", (0, -0.05, -0.15), None, 12),
             ("Hips", "Tail", "sphere", [0.18, 0.16, 0.62], "#43C24A", (-0.1, 0.0, 0.3), (-18, -28, 0), 12),
             ("Torso", "Fin", "sphere", [0.06, 0.62, 0.16], "#FFB300", (0, 0.12, 0.17), None, 8)]},
        {"name": "Bunny", "icon": "Bunny", "atype": 2, "avalue": 1,
         "colors": {"body": "#F8A5C8", "head": "#FFFFFF", "hands": "#FFFFFF", "legs": "#F06292", "shoes": "#FFFFFF",
                    "flame": "#FF80AB", "core": "#FFFFFF"},
         "shapes": shapes(ROUND, torso="sphere", torso_size=[0.42, 0.48, 0.32], head_size=[0.36, 0.34, 0.34]),
         "extras": eyes(y=0.04, z=-0.155, dx=0.075) + [
             ("Head", "EarL", "sphere", [0.11, 0.4, 0.07], "#FFE0EC", (0.08, 0.3, 0.02), (0, 0, -12), 12),
             ("Head", "EarR", "sphere", [0.11, 0.4, 0.07], "#FFE0EC", (-0.08, 0.3, 0.02), (0, 0, 12), 12),
             ("Head", "Nose", "sphere", [0.08, 0.06, 0.05], "#EC407A", (0, -0.03, -0.165), None, 12)]},
        {"name": "Knight", "icon": "Knight", "atype": 1, "avalue": 120,
         "colors": {"body": "#B0BEC5", "head": "#CFD8DC", "hands": "#78909C", "legs": "#78909C", "shoes": "#455A64",
                    "flame": "#FFC400", "core": "#FFF8E1"},
         "shapes": shapes(BOXY, head="cylinder", head_size=[0.36, 0.38, 0.36], shoe=("box", [0.2, 0.13, 0.34])),
         "extras": [("Head", "Slit", "box", [0.26, 0.045, 0.02], "#263238", (0, 0.03, -0.178)),
                    ("Head", "Plume", "sphere", [0.08, 0.24, 0.34], "#E53935", (0, 0.25, 0.05), None, 12),
                    ("Torso", "Tabard", "box", [0.32, 0.38, 0.02], "#1E63D6", (0, -0.03, -0.158)),
                    ("Torso", "Emblem", "box", [0.08, 0.2, 0.02], "#FFD54F", (0, 0.0, -0.168)),
                    ("Torso", "Cape", "box", [0.46, 0.64, 0.03], "#D32F2F", (0, -0.08, 0.175), (-8, 0, 0))]},
        {"name": "Astro", "icon": "Astro", "atype": 1, "avalue": 300,
         "colors": {"body": "#F5F7FA", "head": "#F5F7FA", "hands": "#FF7043", "legs": "#E3E8EE", "shoes": "#FF7043",
                    "flame": "#40C4FF", "core": "#FFFFFF"},
         "shapes": shapes(ROUND, hips="box", torso_size=[0.46, 0.5, 0.32], head_size=[0.44, 0.42, 0.44],
                          shoe=("box", [0.22, 0.14, 0.34])),
         "extras": [("Head", "Visor", "sphere", [0.34, 0.24, 0.2], "#FFB300", (0, 0.01, -0.14), None, 16),
                    ("Head", "EarL", "cylinder", [0.12, 0.06, 0.12], "#FF7043", (0.22, 0, 0), (0, 0, 90), 12),
                    ("Head", "EarR", "cylinder", [0.12, 0.06, 0.12], "#FF7043", (-0.22, 0, 0), (0, 0, 90), 12),
                    ("Torso", "Pack", "box", [0.38, 0.42, 0.16], "#B0BEC5", (0, 0.02, 0.22)),
                    ("Torso", "Badge", "box", [0.14, 0.1, 0.02], "#1E88E5", (0.1, 0.1, -0.165))]},
    ],
    # Tab 1: more looks; its first is a gift that every player owns.
    [
        {"name": "Viking", "icon": "Viking", "atype": 3, "avalue": 0,
         "colors": {"body": "#A0522D", "head": "#FFCC80", "hands": "#FFCC80", "legs": "#1976D2", "shoes": "#5D4037",
                    "flame": "#FF6D00", "core": "#FFE0B2"},
         "shapes": shapes(ROUND, torso_size=[0.44, 0.48, 0.3]),
         "extras": [("Head", "Helmet", "sphere", [0.38, 0.22, 0.38], "#90A4AE", (0, 0.1, 0), None, 16),
                    ("Head", "HornL", "cylinder", [0.06, 0.22, 0.06], "#FFF3D6", (0.21, 0.19, 0), (0, 0, -40), 8),
                    ("Head", "HornR", "cylinder", [0.06, 0.22, 0.06], "#FFF3D6", (-0.21, 0.19, 0), (0, 0, 40), 8),
                    ("Head", "Beard", "sphere", [0.28, 0.26, 0.16], "#FF7A2F", (0, -0.12, -0.11), None, 12),
                    ("Head", "Eyes", "box", [0.17, 0.05, 0.02], "#263238", (0, 0.02, -0.168))]},
        {"name": "King", "icon": "King", "atype": 1, "avalue": 500,
         "colors": {"body": "#E53935", "head": "#FFCC80", "hands": "#FFCC80", "legs": "#283593", "shoes": "#FFC400",
                    "flame": "#FFD600", "core": "#FFFFFF"},
         "shapes": ROUND,
         "extras": eyes() + [
             ("Head", "Crown", "cylinder", [0.3, 0.14, 0.3], "#FFC400", (0, 0.19, 0), None, 10),
             ("Torso", "Collar", "cylinder", [0.5, 0.09, 0.36], "#FFFFFF", (0, 0.22, 0), None, 16),
             ("Torso", "Cape", "box", [0.5, 0.66, 0.03], "#7B1FA2", (0, -0.1, 0.165), (-8, 0, 0))]},
        {"name": "Wizard", "icon": "Wizard", "atype": 2, "avalue": 2,
         "colors": {"body": "#5E35B1", "head": "#FFCC80", "hands": "#FFCC80", "legs": "#4527A0", "shoes": "#FFB300",
                    "flame": "#B388FF", "core": "#FFFFFF"},
         "shapes": shapes(ROUND, torso_size=[0.42, 0.5, 0.3]),
         "extras": [("Head", "Brim", "cylinder", [0.52, 0.03, 0.52], "#3949AB", (0, 0.12, 0), None, 16),
                    ("Head", "Hat", "sphere", [0.3, 0.6, 0.3], "#3949AB", (0, 0.36, 0.02), (8, 0, 0), 8),
                    ("Head", "Star", "sphere", [0.09, 0.09, 0.04], "#FFEB3B", (0, 0.3, -0.14), None, 8),
                    ("Head", "Beard", "sphere", [0.28, 0.34, 0.16], "#FFFFFF", (0, -0.15, -0.11), None, 12),
                    ("Head", "Eyes", "box", [0.16, 0.045, 0.02], "#263238", (0, 0.04, -0.168))]},
        {"name": "Alien", "icon": "Alien", "atype": 3, "avalue": 0,
         "colors": {"body": "#7E57C2", "head": "#9CE35A", "hands": "#9CE35A", "legs": "#B0BEC5", "shoes": "#7E57C2",
                    "flame": "#00E676", "core": "#CCFF90"},
         "shapes": shapes(ROUND, torso_size=[0.38, 0.46, 0.28], head_size=[0.46, 0.4, 0.4]),
         "extras": [("Head", "EyeL", "sphere", [0.13, 0.17, 0.05], "#111318", (0.1, 0.02, -0.18), (0, 0, 25), 12),
                    ("Head", "EyeR", "sphere", [0.13, 0.17, 0.05], "#111318", (-0.1, 0.02, -0.18), (0, 0, -25), 12),
                    ("Head", "AntennaL", "cylinder", [0.03, 0.24, 0.03], "#9CE35A", (0.1, 0.27, 0), (0, 0, -20), 8),
                    ("Head", "AntennaR", "cylinder", [0.03, 0.24, 0.03], "#9CE35A", (-0.1, 0.27, 0), (0, 0, 20), 8),
                    ("Torso", "Core", "sphere", [0.12, 0.12, 0.06], "#FF4081", (0, 0.06, -0.14), None, 12)]},
    ],
]
