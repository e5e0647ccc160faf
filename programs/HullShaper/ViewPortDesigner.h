#pragma once
// The designer's viewport: a plain viewport that starts at the default window, -100 to 100 in x
// and y, without rotation (the designer never turns its drawing).
#include "canvas/ViewPort.h"

class CViewPortDesigner : public CViewPort {
public:
    CViewPortDesigner() { SetDefaultView(); }
};
