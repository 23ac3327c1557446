/*
 * Gives callers one shared spelling for each kind, since EditorRegistry finds an opener by
 * comparing these strings exactly.
 */
#pragma once
// The names of the kinds of editor (EditorRegistry::setKindOpener,
// RecordEditor::editorKind): stored with each draft, so they never change.
#include <QString>

namespace EditorKinds {
inline QString task() { return QStringLiteral("task"); }
// The text is all lower case, unlike the function's name; a lookup with "scheduleItem" would match
// nothing.
inline QString scheduleItem() { return QStringLiteral("scheduleitem"); }
inline QString goal() { return QStringLiteral("goal"); }
inline QString memo() { return QStringLiteral("memo"); }
inline QString contact() { return QStringLiteral("contact"); }
inline QString document() { return QStringLiteral("document"); }
inline QString safeEntry() { return QStringLiteral("safeentry"); }
inline QString moneyRecord() { return QStringLiteral("moneyrecord"); }
inline QString moneyItem() { return QStringLiteral("moneyitem"); }
inline QString collector() { return QStringLiteral("collector"); }
inline QString mindSweep() { return QStringLiteral("mindsweep"); }
inline QString stopwatch() { return QStringLiteral("stopwatch"); }
// The text differs from the function's name here: template is a reserved word in C++ and cannot
// name a function.
inline QString templateManager() { return QStringLiteral("template"); }
inline QString processing() { return QStringLiteral("processing"); }
} // namespace EditorKinds
