/*
 * Turns the colour elements of the catalogue into RGB values that are looked up by token. A start
 * tag collects the name and the three numbers in m_color; the end tag converts them, copies the
 * colour into the table named by the enclosing element and moves the original into the common
 * table. Colours outside a named table reach the common one alone.
 */
#include "enc/S52ColorTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <charconv>

namespace {

// The leading decimal number of the text, 0 when there is none. Read with the C conventions
// whatever the process locale, so that "0.28" never reads as 0 under a comma locale.
double ReadDouble(const QString& text)
{
    const QByteArray a = text.trimmed().toLatin1();
    const char* p = a.constData();
    const char* end = p + a.size();
    // from_chars accepts a minus but no leading plus, so the plus is stepped over.
    if (p < end && *p == '+')
        ++p;
    double v = 0;
    if (std::from_chars(p, end, v).ec != std::errc())
        return 0;
    return v;
}

int ColorChannel(double linear)
{
    // Written as a negation so that NaN gives 0 as well as negative values.
    if (!(linear > 0))
        return 0;
    const double v = std::min(100.0, linear) / 100.0;
    // Gamma of 1 / 2.2 on a 0 to 100 scale: 50 becomes 0.5^0.4545 = 0.7297, times 255 = 186 after
    // truncation.
    return static_cast<int>(std::pow(v, 0.45454545454545453) * 255.0) & 0xFF;
}

} // namespace

COLORREF CS52Color::Convert(double x, double y, double L)
{
    double X = 0, Y = 0, Z = 0;
    // A y of 0 would divide by zero; X, Y and Z then stay 0 and the colour is black.
    if (y != 0) {
        Y = L;
        X = x * L / y;
        Z = (1 - x - y) * L / y;
    }
    const double r = 3.4561267605633805 * X - 1.5720422535211267 * Y - 0.5368309859154929 * Z;
    const double g = -0.9505069930069933 * X + 1.8397027972027975 * Y + 0.04075174825174828 * Z;
    const double b = 0.05858231707317086 * X - 0.19751524390243913 * Y + 0.9229115853658537 * Z;
    return RGB(ColorChannel(r), ColorChannel(g), ColorChannel(b));
}

COLORREF CS52ColorTable::GetColor(const char* token) const
{
    if (!token)
        return 0;
    const size_t n = std::strlen(token);
    for (const auto& c : m_colors)
        if (c->token.size() == n && std::memcmp(c->token.data(), token, n) == 0)
            return c->rgb;
    return 0;
}

CS52ColorTable* CS52ColorTables::GetTable(const char*)
{
    return &m_table;
}

CS52ColorTable* CS52ColorTables::GetNamedTable(const char* name)
{
    if (!name)
        return nullptr;
    for (auto& [tableName, table] : m_named)
        if (tableName == name)
            return table.get();
    return nullptr;
}

void CS52ColorTables::OnStartElement(const QString& name, SaxAttributes attributes)
{
    if (name.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0) {
        m_color = std::make_unique<CS52Color>();
        m_color->token = attributes.value(QStringLiteral("Name")).toStdString();
        m_color->x = ReadDouble(attributes.value(QStringLiteral("X")));
        m_color->y = ReadDouble(attributes.value(QStringLiteral("Y")));
        m_color->L = ReadDouble(attributes.value(QStringLiteral("L")));
    } else if (name.compare(QLatin1String("ColorTable"), Qt::CaseInsensitive) == 0) {
        m_tableName = attributes.value(QStringLiteral("Name")).toLatin1().toStdString();
    }
}

void CS52ColorTables::OnEndElement(const QString& name)
{
    if (name.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0) {
        if (m_color) {
            m_color->rgb = CS52Color::Convert(m_color->x, m_color->y, m_color->L);
            if (!m_tableName.empty()) {
                // Looking at the last table is enough while a table's colours follow one another.
                if (m_named.empty() || m_named.back().first != m_tableName)
                    m_named.emplace_back(m_tableName, std::make_unique<CS52ColorTable>());
                // The copy must be made before the move below empties m_color.
                m_named.back().second->Add(std::make_unique<CS52Color>(*m_color));
            }
            m_table.Add(std::move(m_color));
        }
    } else if (name.compare(QLatin1String("ColorTable"), Qt::CaseInsensitive) == 0) {
        m_tableName.clear();
    }
}
