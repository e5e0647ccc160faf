#pragma once
// The small pictures of the dialogs' buttons and tree items, drawn by the program itself: button
// images by their number (350 Cancel, 351 OK, 365 Select, 374 Calculate, 521 Swap, 754 Import and
// Export, 755 Modify, 756 Add, 663 Add Placeholder) and the 16 x 16 tree images 1 to 6 of the coordinate system tree.
#include <QIcon>

QIcon DialogButtonImage(int image);
QIcon CoordSysTreeImage(int image);
