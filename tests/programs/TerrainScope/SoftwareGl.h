#pragma once
#include <QString>
// OpenGL for the widget tests. The offscreen platform cannot show an OpenGL widget, so a test
// that does runs again in a child process of this executable on a private Xvfb (Mesa's software
// rasteriser) with the X11 platform:
//
//     if (!InXServer())
//         return RunSelfInXServer();
//
// The parent reports the child's failures (and fails without Xvfb when peers are required).
bool InXServer();
void RunSelfInXServer();
// The display of the private Xvfb (started on first use), or empty without Xvfb.
QString SoftwareGlDisplay();
