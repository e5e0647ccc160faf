/*
 * Turns typed address fields into a search request and the service's XML answer into coordinates.
 * The fields are encoded and joined into a query, which then fills the URL template; nothing here
 * sends the request, so the reply comes in from the caller.
 */
#include "geodesy/Geocoder.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdlib>

const char* const GeocodeUrlTemplate = "/search?q=%QUERY%&format=xml&polygon_text=1";

namespace {

QString EncodeGeocodeField(const QString& text)
{
    // Spaces are exempt from the escaping so that they can become "+" afterwards; a typed "+" is
    // already "%2B" by then and stays distinct.
    QByteArray encoded = QUrl::toPercentEncoding(text, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

// The whole text as a finite number within [-limit, limit] (C locale).
bool ReadGeocodeDegrees(const QString& text, double limit, double& value)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(bytes.constData(), &end);
    // The end check refuses trailing text such as "12.5N"; strtod also accepts "nan" and "inf",
    // which isfinite turns away.
    if (!end || *end != '\0' || !std::isfinite(v) || std::fabs(v) > limit)
        return false;
    value = v;
    return true;
}

} // namespace

QString DefaultGeocodeServer()
{
    return QStringLiteral("https://nominatim.openstreetmap.org");
}

QString BuildGeocodeQuery(const QString& address, const QString& city, const QString& zipCode, const QString& country)
{
    // Empty fields keep their separators: "Main St" with only the country "France" gives
    // "Main+St+++France".
    return EncodeGeocodeField(address) + QLatin1Char('+') + EncodeGeocodeField(city) + QLatin1Char('+') +
           EncodeGeocodeField(zipCode) + QLatin1Char('+') + EncodeGeocodeField(country);
}

QString BuildGeocodeUrl(const QString& server, const QString& query)
{
    QString base = server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString url = base + QString::fromLatin1(GeocodeUrlTemplate);
    url.replace(QStringLiteral("%QUERY%"), query);
    return url;
}

int ParseGeocodeAnswer(const QByteArray& xml, double& latitude, double& longitude, QString& latitudeText,
                       QString& longitudeText)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("searchresults"))
        return -1;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("place")) {
            // Skipping the whole element keeps the loop on the root's direct children; otherwise
            // the next read would descend into it.
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QLatin1String("lon")))
            return -1;
        longitudeText = attributes.value(QLatin1String("lon")).toString();
        if (!attributes.hasAttribute(QLatin1String("lat")))
            return -1;
        latitudeText = attributes.value(QLatin1String("lat")).toString();
        double lat = 0.0, lon = 0.0;
        // A first place with unusable numbers ends the search; later places are not tried.
        if (!ReadGeocodeDegrees(longitudeText, 180.0, lon) || !ReadGeocodeDegrees(latitudeText, 90.0, lat))
            return -1;
        latitude = lat;
        longitude = lon;
        return 0;
    }
    return -1;
}
