#pragma once
// Helpers of the echogram window tests.
#include <QDir>
#include <QImage>
#include <QString>
#include <memory>

#include "support/GuiSupport.h"
#include "echogram/EchoGramColumn.h"
#include "support/LogCapture.h"

namespace echotest {

// Pictures for a person to look at: the shared test support's.
using bvtest::SaveScreen;

// A column of n samples, sample k = value(k), over 0..range below the surface.
template <typename F>
std::unique_ptr<CEchoGramColumn> Column(double time, std::uint32_t n, double range, F value, std::uint16_t channel = 1)
{
    auto c = std::make_unique<CEchoGramColumn>();
    c->AllocSamples(n);
    for (std::uint32_t k = 0; k < n; ++k)
        c->Samples()[k] = static_cast<std::uint16_t>(value(k));
    c->time = time;
    c->range = range;
    c->channel = channel;
    return c;
}

} // namespace echotest
