/*
 * Looks up the transformation between a reference frame and a target datum in geo.db, moves its
 * parameters to a chosen date and shows them with reversed sign. The selected frame determines the
 * targets offered by FillTargets, and Calculate reads the row for the selected pair. Results live
 * only as text in the read-only fields, from which GetResults takes them. Each database access
 * opens its own connection and closes it before returning.
 */
#include "geodesy/ui/DialogFrameTransformation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cwchar>

#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogEpoch.h"
#include "geodesy/ui/DialogImages.h"

CDialogFrameTransformation::CDialogFrameTransformation(QWidget* parent, CCfg* cfg) : QDialog(parent), m_cfg(cfg)
{
    setWindowTitle(QStringLiteral("Calculate Time Dependent Frame Parameters"));
    setObjectName(QStringLiteral("CDialogFrameTransformation"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_frames = new QComboBox(this);
    m_frames->setObjectName(QStringLiteral("1015"));
    m_targets = new QComboBox(this);
    m_targets->setObjectName(QStringLiteral("1017"));
    m_date = new QLineEdit(QStringLiteral("2020.000"), this);
    m_date->setObjectName(QStringLiteral("1344"));
    auto* select = new QPushButton(DialogButtonImage(658), QStringLiteral("Select..."), this);
    select->setObjectName(QStringLiteral("1666"));
    top->addWidget(new QLabel(QStringLiteral("Reference Frame:"), this), 0, 0);
    top->addWidget(m_frames, 0, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Target Map Datum:"), this), 1, 0);
    top->addWidget(m_targets, 1, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Target Date (Epoch):"), this), 2, 0);
    top->addWidget(m_date, 2, 1);
    top->addWidget(select, 2, 2);
    layout->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("Transformation Parameters"), this);
    auto* grid = new QGridLayout(group);
    // The order of this table is shared: Calculate writes result i into row i, and GetResults
    // returns the rows in the same order. Rows 0 to 2 are translations, 3 to 5 rotations, 6 the
    // scale.
    const std::pair<int, const char*> results[7] = {
        {1618, "Translation-X:"}, {1619, "Translation-Y:"}, {1620, "Translation-Z:"}, {1622, "Rotation-X:"},
        {1617, "Rotation-Y:"},    {1623, "Rotation-Z:"},    {1013, "Scale Factor:"}};
    const char* units[7] = {"m", "m", "m", "\"", "\"", "\"", "ppm"};
    for (int i = 0; i < 7; ++i) {
        m_results[i] = new QLineEdit(QStringLiteral("0.00000"), group);
        m_results[i]->setObjectName(QString::number(results[i].first));
        m_results[i]->setReadOnly(true);
        grid->addWidget(new QLabel(QString::fromLatin1(results[i].second), group), i, 0);
        grid->addWidget(m_results[i], i, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(units[i]), group), i, 2);
    }
    m_used = new QLineEdit(QStringLiteral("N/A"), group);
    m_used->setObjectName(QStringLiteral("1078"));
    m_used->setReadOnly(true);
    m_used->setMinimumWidth(360);
    grid->addWidget(new QLabel(QStringLiteral("Transformation Used:"), group), 7, 0);
    grid->addWidget(m_used, 7, 1, 1, 2);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* calculate = new QPushButton(DialogButtonImage(374), QStringLiteral("Calculate"), this);
    calculate->setObjectName(QStringLiteral("1141"));
    buttons->addWidget(calculate);
    buttons->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(calculate, &QPushButton::clicked, this, &CDialogFrameTransformation::Calculate);
    connect(select, &QPushButton::clicked, this, &CDialogFrameTransformation::OnSelectDate);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (m_cfg) {
        CSQLite db;
        db.Initialize();
        if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
            // A frame occurs in one row per target, so DISTINCT lists it once. The inner join
            // leaves out frames that have no entry in tblDatums.
            for (int rc = db.QueryA("SELECT DISTINCT tblFrames.numSrc, tblDatums.strDatum  FROM `tblFrames` INNER JOIN "
                                    "`tblDatums` ON tblFrames.numSrc = tblDatums.numId ORDER by `tblDatums`.`strDatum`");
                 rc == 1; rc = db.NextRow()) {
                int id = 0;
                QString name;
                db.GetFieldInt("numSrc", id);
                db.GetFieldString("strDatum", name);
                m_frames->addItem(name, id);
            }
            db.Close();
        }
        db.Unload();
        if (m_frames->count() > 0)
            m_frames->setCurrentIndex(0);
        // Called directly because the change signal is not connected yet.
        FillTargets();
    }
    // Connected after the list is filled; otherwise adding the first frame would already trigger a
    // query for its targets.
    connect(m_frames, &QComboBox::currentIndexChanged, this, [this](int) {
        ClearResults();
        FillTargets();
    });
}

CDialogFrameTransformation::~CDialogFrameTransformation() = default;

// Offers only targets that have a row with the selected frame as source. The list is cleared
// first, so it ends up empty when no frame is selected or the query fails.
void CDialogFrameTransformation::FillTargets()
{
    m_targets->clear();
    if (!m_cfg || m_frames->currentIndex() < 0)
        return;
    CSQLite db;
    db.Initialize();
    // The chain stops at the first step that fails; Close and Unload below run in either case.
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0 &&
        db.PrepareA("SELECT DISTINCT tblFrames.numDst, tblDatums.strDatum  FROM `tblFrames` INNER JOIN `tblDatums` ON "
                    "tblFrames.numDst = tblDatums.numId WHERE tblFrames.numSrc = ?1;") == 0 &&
        db.BindInt(1, m_frames->currentData().toInt()) == 0) {
        for (int rc = db.Step(); rc == 1; rc = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numDst", id);
            db.GetFieldString("strDatum", name);
            m_targets->addItem(name, id);
        }
    }
    db.Close();
    db.Unload();
    if (m_targets->count() > 0)
        m_targets->setCurrentIndex(0);
}

// Puts the fields back to their initial texts, so that values computed for an earlier frame or
// date do not stand beside the new choice.
void CDialogFrameTransformation::ClearResults()
{
    for (QLineEdit* e : m_results)
        e->setText(QStringLiteral("0.00000"));
    m_used->setText(QStringLiteral("N/A"));
}

// Cancel in the calendar keeps both the date and the results. After OK the new date is only
// entered; Calculate has to be pressed again.
void CDialogFrameTransformation::OnSelectDate()
{
    CDialogEpoch dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_date->setText(dialog.GetEpochText());
    ClearResults();
}

void CDialogFrameTransformation::Calculate()
{
    if (!m_cfg)
        return;
    // Constants T, R, K then rates T, R, K; a pair without a row gives zeros.
    static const char* const kColumns[14] = {"dblConstTx", "dblConstTy", "dblConstTz", "dblConstRx", "dblConstRy",
                                             "dblConstRz", "dblConstK0", "dblRateTx",  "dblRateTy",  "dblRateTz",
                                             "dblrateRx",  "dblRateRy",  "dblRateRz",  "dblrateK0"};
    // v[i] is the constant of parameter i and v[7 + i] its yearly rate, so index 3 pairs with 10
    // for rotation X.
    double v[14] = {};
    double epoch = 0.0;
    int id = 0;
    QString description;
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0 &&
        db.PrepareA("SELECT * FROM `tblFrames` WHERE numSrc = ?1 AND numDst = ?2;") == 0) {
        db.BindInt(1, m_frames->currentData().toInt());
        db.BindInt(2, m_targets->currentData().toInt());
        // Only the first row of the pair is read. Without one, id and epoch stay 0 and the
        // description empty, and the last field reads "EPSG:0 -  (epoch:0.000)".
        if (db.Step() == 1) {
            for (int i = 0; i < 14; ++i)
                db.GetFieldDouble(kColumns[i], v[i]);
            db.GetFieldDouble("dblEpoch", epoch);
            db.GetFieldInt("numId", id);
            db.GetFieldString("strDescription", description);
        }
    }
    db.Close();
    db.Unload();
    // Reads the leading number and ignores what follows it; text that does not start with a number
    // counts as year 0.
    const double t = std::wcstod(m_date->text().toStdWString().c_str(), nullptr);
    // Rotations and scale, constants and rates alike, are brought to the units shown. Translations
    // (0 to 2 and 7 to 9) are already in metres.
    for (int i : {3, 4, 5, 6, 10, 11, 12, 13})
        v[i] /= 1000.0;
    for (int i = 0; i < 7; ++i) {
        // Example for a rotation with constant 1.5, rate 0.1 and epoch 2010 at date 2020: after
        // the division by 1000, -(10 x 0.0001 + 0.0015) = -0.0025, shown as "-0.0025000".
        const double p = -((t - epoch) * v[7 + i] + v[i]);
        // The C library's formatting keeps the sign of a negated zero ("-0.00000").
        char text[64];
        // Rotations and scale get two more decimals than translations because their values are
        // much smaller.
        std::snprintf(text, sizeof text, i < 3 ? "%.5lf" : "%.7lf", p);
        m_results[i]->setText(QString::fromLatin1(text));
    }
    m_used->setText(QString::asprintf("EPSG:%ld - ", static_cast<long>(id)) + description +
                    QString::asprintf(" (epoch:%.3lf)", epoch));
}

// Returns the displayed texts, so the caller gets the values rounded to five or seven decimals. OK
// does not calculate by itself: if Calculate was not pressed, all seven are "0.00000".
std::array<QString, 7> CDialogFrameTransformation::GetResults() const
{
    std::array<QString, 7> r;
    for (int i = 0; i < 7; ++i)
        r[i] = m_results[i]->text();
    return r;
}
