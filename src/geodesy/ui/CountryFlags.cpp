/*
 * Walks the rows of a country query and hands each row's number, name and flag to the callback
 * while the database is still open.
 */
#include "geodesy/ui/CountryFlags.h"

#include <QStringList>

#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"

void ForEachCountryWithFlag(CCfg& cfg, const char* query,
                            const std::function<void(const QIcon& flag, const QString& name, int id)>& add)
{
    QStringList pictures;
    cfg.LoadCountryFlags(pictures);
    CSQLite db;
    db.Initialize();
    if (db.Open(cfg.GetGeoDatabasePath()) == 0) {
        for (int rc = db.QueryA(query); rc == 1; rc = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strCountry", name);
            const int flag = cfg.FindFlagIndex(id);
            // The range test sends an index outside the loaded pictures, or a negative one, to the
            // empty icon.
            add(flag >= 0 && flag < pictures.size() ? QIcon(pictures[flag]) : QIcon(), name, id);
        }
        db.Close();
    }
    db.Unload();
}
