#pragma once
// What a dialog opened by class name (CSurveyApp::RunDialog) works on: nothing, one record of the
// project, the place where it hands back the waypoint the user picked (CWaypoint**), or values it
// reads and fills in for its caller (int*: the import kind, a layer index, the map format choice as
// kind and format; QString*: a text such as the names of the chosen sounding sets, each followed by
// ";"), or the map format choice for a file (SMapFormatChoice*: the path in, the chosen kind and
// format out).
#include <QString>
#include <variant>

class CArea;
class QString;
class CComment;
class CRawDataFile;
class CRoute;
class CSection;
class CSounding;
struct CSoundingRecord;
class CWaypoint;

struct SMapFormatChoice {
    QString path;
    int kind = 0;
    int format = 0;
};

using CDialogSubject = std::variant<std::monostate, CWaypoint*, CWaypoint**, CComment*, CArea*, CRoute*, CSection*,
                                    CSounding*, CSoundingRecord*, CRawDataFile*, int*, QString*, SMapFormatChoice*>;
