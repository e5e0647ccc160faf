#!/usr/bin/python3
"""Writes the drawings the map reader tests read, with ezdxf, into the folder named on the command
line:

  kinds.dxf   every entity kind the reader knows, on layers of their own: lines and points,
              polylines (bulged, closed, 3-D on several layers), circles, arcs, ellipses, faces,
              texts, a block inserted with scale and rotation, and entities on a frozen and on an
              off layer.
  inserts.dxf one block with a base point inserted several times with different scales and
              turns, and a block that holds an insertion of the first.
"""
import math
import sys

import ezdxf


def kinds(path):
    doc = ezdxf.new("R2000")
    layers = doc.layers
    for name, color in (("Lines", 1), ("Poly3D_A", 3), ("Poly3D_B", 5), ("Curves", 4), ("Texts", 2),
                        ("Faces", 6), ("Symbols", 30), ("Frozen", 1), ("Off", 1)):
        layers.add(name, color=color)
    layers.get("Frozen").freeze()
    layers.get("Off").off()

    mark = doc.blocks.new("MARK", base_point=(1, 1))
    mark.add_line((0, 0), (4, 0))
    mark.add_circle((2, 2), 1)
    mark.add_lwpolyline([(0, 0), (0, 3), (2, 4)])
    mark.add_attdef("TAG", (0, -1), dxfattribs={"height": 0.5, "flags": 1})  # invisible: not drawn

    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (10, 5, 1), dxfattribs={"layer": "Lines"})
    msp.add_line((-3, 2), (4, 12), dxfattribs={"layer": "Lines", "color": 3})
    msp.add_point((7, -2, 4), dxfattribs={"layer": "Lines"})
    msp.add_lwpolyline([(0, 20), (5, 22), (9, 18), (12, 25)], dxfattribs={"layer": "Lines"})
    msp.add_lwpolyline([(20, 0), (24, 0), (24, 4)], close=True, dxfattribs={"layer": "Lines"})
    msp.add_polyline2d([(30, 0), (35, 3), (31, 8)], dxfattribs={"layer": "Lines"})

    # 3-D polylines on two layers.
    for k in range(3):
        msp.add_polyline3d([(40 + k, 0, 0), (45 + k, 5, 2.5 + k), (41 + k, 9, -3), (47, 12 + k, 7)],
                           dxfattribs={"layer": "Poly3D_A"})
    for k in range(2):
        msp.add_polyline3d([(60, 10 * k, 1), (66, 10 * k + 4, 2), (70, 10 * k + 1, 3)],
                           dxfattribs={"layer": "Poly3D_B", "flags": 8})
    msp.add_polyline3d([(60, -5, 0), (64, -9, 1), (68, -5, 2)], close=True, dxfattribs={"layer": "Poly3D_B"})

    # Curves: circles, arcs (one across 0 degrees), ellipses, bulged polylines.
    msp.add_circle((100, 0), 5, dxfattribs={"layer": "Curves"})
    msp.add_arc((120, 0), 4, 350, 10, dxfattribs={"layer": "Curves"})
    msp.add_arc((130, 0), 3, 30, 200, dxfattribs={"layer": "Curves"})
    msp.add_ellipse((150, 0), major_axis=(6, 2), ratio=0.4, dxfattribs={"layer": "Curves"})
    msp.add_ellipse((170, 0), major_axis=(0, 5), ratio=0.5, start_param=0.5, end_param=4.0,
                    dxfattribs={"layer": "Curves"})
    msp.add_lwpolyline([(180, 0, 1), (184, 0, -1), (188, 0, 0.5), (190, 3, 0)], format="xyb",
                       dxfattribs={"layer": "Curves"})
    msp.add_lwpolyline([(200, 0, 0.4), (206, 0, 0), (206, 5, 0.7)], format="xyb", close=True,
                       dxfattribs={"layer": "Curves"})

    # Faces.
    msp.add_3dface([(0, -20, 0), (5, -20, 1), (6, -15, 2), (0, -16, 3)], dxfattribs={"layer": "Faces"})
    msp.add_solid([(10, -20), (16, -20), (10, -14), (16, -13)], dxfattribs={"layer": "Faces"})

    # Texts.
    msp.add_text("Depth 5 m", dxfattribs={"layer": "Texts", "height": 2, "insert": (0, 40), "rotation": 30})
    msp.add_text("%%c 300", dxfattribs={"layer": "Texts", "height": 1, "insert": (15, 44)})
    msp.add_mtext("{\\fArial|b1|i0|c0|p34;Depth}\\P5 m %%p0.1",
                  dxfattribs={"layer": "Texts", "insert": (30, 42), "char_height": 1.5})
    msp.add_mtext("\\C1;Red \\H2.5;high", dxfattribs={"layer": "Texts", "insert": (45, 38), "char_height": 1})

    # A block inserted with scale and rotation, with an attribute.
    insert = msp.add_blockref("MARK", (80, 40), dxfattribs={"layer": "Symbols", "xscale": 2, "yscale": 3,
                                                             "rotation": 30})
    insert.add_attrib("TAG", "A1", (80, 38), dxfattribs={"layer": "Symbols", "height": 0.5})
    msp.add_blockref("MARK", (95, 45), dxfattribs={"layer": "Symbols", "xscale": 0.5, "yscale": 0.5,
                                                   "rotation": -90})

    # Hidden layers: nothing of these is loaded.
    msp.add_line((500, 500), (600, 600), dxfattribs={"layer": "Frozen"})
    msp.add_blockref("MARK", (700, 700), dxfattribs={"layer": "Frozen"})
    msp.add_circle((-500, -500), 10, dxfattribs={"layer": "Off"})
    msp.add_blockref("MARK", (-700, 700), dxfattribs={"layer": "Off"})
    doc.saveas(path)


def inserts(path):
    doc = ezdxf.new("R2000")
    doc.layers.add("Marks", color=5)
    doc.layers.add("Groups", color=2)
    arrow = doc.blocks.new("ARROW", base_point=(2, 0))
    arrow.add_lwpolyline([(0, 0), (4, 0), (3, 1), (4, 0), (3, -1)])
    group = doc.blocks.new("GROUP", base_point=(0, 0))
    group.add_blockref("ARROW", (0, 0))
    group.add_blockref("ARROW", (10, 0), dxfattribs={"rotation": 90})
    msp = doc.modelspace()
    for k in range(6):
        msp.add_blockref("ARROW", (k * 10, k * 3), dxfattribs={"layer": "Marks", "xscale": 1 + k * 0.5,
                                                                "yscale": 1 + k * 0.25, "rotation": k * 40})
    msp.add_blockref("GROUP", (100, 100), dxfattribs={"layer": "Groups", "rotation": 45, "xscale": 2,
                                                      "yscale": 2})
    doc.saveas(path)


if __name__ == "__main__":
    folder = sys.argv[1]
    kinds(folder + "/kinds.dxf")
    inserts(folder + "/inserts.dxf")
