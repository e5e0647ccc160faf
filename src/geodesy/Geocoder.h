#pragma once
// The pieces of an address search that need no window: the query text, the request address of the
// geocoding service and the reading of its XML answer, whose root element "searchresults" holds
// "place" elements with the attributes "lat" and "lon" (decimal degrees).
#include <QByteArray>
#include <QString>

// The service used when the "GeoCoding" profile entry "Server" names none.
QString DefaultGeocodeServer();
// The request address template; "%QUERY%" stands for the query text.
extern const char* const GeocodeUrlTemplate;

// address + "+" + city + "+" + zip code + "+" + country, each field percent-encoded for a query
// string and its spaces written as "+", so that typed "&", "#" or "=" cannot change the request.
QString BuildGeocodeQuery(const QString& address, const QString& city, const QString& zipCode, const QString& country);
// The server (scheme and host, a trailing "/" ignored) followed by the template's path and query.
QString BuildGeocodeUrl(const QString& server, const QString& query);

// The first place of the answer. 0 when both attributes are there and are numbers of a latitude and
// longitude; -1 otherwise, and then neither value is changed. The attribute texts go to the texts
// as far as they were read.
int ParseGeocodeAnswer(const QByteArray& xml, double& latitude, double& longitude, QString& latitudeText,
                       QString& longitudeText);
