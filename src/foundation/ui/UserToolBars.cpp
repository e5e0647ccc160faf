/*
 * Builds a main window's user-made tool bars from a list of plain records and turns that list into
 * JSON text and back. A record names its commands by text keys; filling a bar looks each key up in
 * the window's menus and extra actions, so bars and menus share the same QAction objects. SetState
 * makes, refills and deletes the bars, matching a live bar to its record by the number in its
 * object name. The accepted records stay in m_state, which SaveState writes. The menus must be
 * filled before SetState runs, or their commands get no button.
 */
#include "foundation/ui/UserToolBars.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <algorithm>

namespace {

// The property that marks a menu whose items change with use.
constexpr char kChangingMenu[] = "bvChangesWithUse";

// Walks the menu depth first, so commands come out in menu order. The caller passes one seen set
// for all menus: of two actions with the same key the first one met is kept.
void CollectMenu(const QMenu* menu, const QAction* skip, QList<QAction*>& out, QSet<QString>& seen)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a == skip)
            continue;
        if (a->menu()) {
            if (!a->menu()->property(kChangingMenu).toBool())
                CollectMenu(a->menu(), skip, out, seen);
            continue;
        }
        const QString key = CUserToolBars::CommandKey(a);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        out << a;
    }
}

} // namespace

CUserToolBars::CUserToolBars(QMainWindow* frame, QAction* customize, QList<QAction*> extra)
    : m_frame(frame), m_customize(customize), m_extra(std::move(extra))
{
}

CUserToolBars::~CUserToolBars() = default;

void CUserToolBars::MarkChangingMenu(QMenu* menu)
{
    if (menu)
        menu->setProperty(kChangingMenu, true);
}

QString CUserToolBars::CommandKey(const QAction* action)
{
    if (!action)
        return QString();
    bool ok = false;
    // Data that is no integer, or is 0, falls back to the object name. Data 32771 gives the key
    // "32771".
    const int id = action->data().toInt(&ok);
    if (ok && id != 0)
        return QString::number(id);
    return action->objectName();
}

QString CUserToolBars::PlainText(const QString& menuText)
{
    // "&Save && Close\tCtrl+S" loses the tab part here, then becomes "&Save \x01 Close", "Save
    // \x01 Close" and at last "Save & Close". The double mark has to be hidden before the single
    // ones are removed.
    QString text = menuText.section(QLatin1Char('\t'), 0, 0);
    // "&&" stands for one "&" that is no mark.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QList<QAction*> CUserToolBars::Commands() const
{
    QList<QAction*> out;
    QSet<QString> seen;
    if (m_frame && m_frame->menuBar())
        for (QAction* m : m_frame->menuBar()->actions())
            if (m->menu())
                CollectMenu(m->menu(), m_customize, out, seen);
    // CommandKey gives an empty key for a null action, so taking the key ahead of the null test
    // does no harm.
    for (QAction* a : m_extra) {
        const QString key = CommandKey(a);
        if (a && !a->isSeparator() && !a->menu() && !key.isEmpty() && !seen.contains(key) && a != m_customize) {
            seen.insert(key);
            out << a;
        }
    }
    return out;
}

QAction* CUserToolBars::FindCommand(const QString& key) const
{
    // The list is gathered anew at each call, so the answer follows the menus as they are now.
    for (QAction* a : Commands())
        if (CommandKey(a) == key)
            return a;
    return nullptr;
}

QToolBar* CUserToolBars::Bar(int id) const
{
    for (QToolBar* bar : m_bars)
        if (bar->objectName() == QString::number(id))
            return bar;
    return nullptr;
}

// Empties the bar and adds its buttons again in the order of the keys. The actions are shared with
// the menus, so a command's enabled or checked state shows in both places.
void CUserToolBars::Fill(QToolBar* bar, const SUserToolBar& entry)
{
    bar->setWindowTitle(entry.name);
    bar->clear();
    for (const QString& key : entry.commands)
        if (QAction* a = FindCommand(key))
            bar->addAction(a);
    if (m_customize) {
        bar->addSeparator();
        bar->addAction(m_customize);
    }
}

void CUserToolBars::SetState(const std::vector<SUserToolBar>& state)
{
    std::vector<SUserToolBar> kept;
    for (const SUserToolBar& entry : state) {
        // The first entry with a number wins and later ones are dropped.
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const SUserToolBar& k) { return k.id == entry.id; });
        if (entry.id < FirstId || entry.id > LastId || repeated || kept.size() >= static_cast<size_t>(MaxCount))
            continue;
        kept.push_back(entry);
    }
    // Bars no longer wanted go.
    for (auto it = m_bars.begin(); it != m_bars.end();) {
        const int id = (*it)->objectName().toInt();
        if (std::none_of(kept.begin(), kept.end(), [id](const SUserToolBar& k) { return k.id == id; })) {
            if (m_frame)
                m_frame->removeToolBar(*it);
            // addAction does not hand an action over to the bar, so the menus' commands outlive
            // it. erase then gives the next position, which is why the loop has no increment of
            // its own.
            delete *it;
            it = m_bars.erase(it);
        } else {
            ++it;
        }
    }
    for (const SUserToolBar& entry : kept) {
        QToolBar* bar = Bar(entry.id);
        if (!bar) {
            bar = new QToolBar(entry.name, m_frame);
            bar->setObjectName(QString::number(entry.id));
            // A user bar shows the texts of its buttons beside their pictures.
            bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // On a row of its own below the others, so that a full row does not squeeze it.
            if (m_frame) {
                m_frame->addToolBarBreak(Qt::TopToolBarArea);
                m_frame->addToolBar(Qt::TopToolBarArea, bar);
            }
            // A bar made while the window shows does not show by itself.
            bar->setVisible(true);
            m_bars.push_back(bar);
        }
        Fill(bar, entry);
    }
    // The accepted entries are stored whole, so a key that found no action now is written by
    // SaveState and tried again at the next SetState.
    m_state = kept;
}

QString CUserToolBars::SaveState() const
{
    QJsonArray bars;
    for (const SUserToolBar& entry : m_state) {
        QJsonObject bar;
        bar.insert(QStringLiteral("id"), entry.id);
        bar.insert(QStringLiteral("name"), entry.name);
        bar.insert(QStringLiteral("commands"), QJsonArray::fromStringList(entry.commands));
        bars.append(bar);
    }
    return QString::fromUtf8(QJsonDocument(bars).toJson(QJsonDocument::Compact));
}

std::vector<SUserToolBar> CUserToolBars::ParseState(const QString& text)
{
    std::vector<SUserToolBar> state;
    // Text that is no JSON gives a null document, whose array is empty, so the loop does not run.
    // A wrong or missing "id" becomes 0, which SetState drops as out of range.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject bar = value.toObject();
        SUserToolBar entry;
        entry.id = bar.value(QStringLiteral("id")).toInt();
        entry.name = bar.value(QStringLiteral("name")).toString();
        for (const QJsonValue& command : bar.value(QStringLiteral("commands")).toArray())
            if (command.isString())
                entry.commands << command.toString();
        state.push_back(entry);
    }
    return state;
}

// ---------------------------------------------------------------------------------------------
