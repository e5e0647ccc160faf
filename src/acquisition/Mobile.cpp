#include "acquisition/Mobile.h"

CMobile::CMobile() : liveData(std::make_unique<CGlobalData>()) {}

CMobile::CMobile(const CMobileConfig& config) : settings(config), liveData(std::make_unique<CGlobalData>()) {}

CMobile::~CMobile() = default;
