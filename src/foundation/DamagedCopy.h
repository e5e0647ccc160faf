#pragma once
// The copy of a damaged file that is kept before anything replaces the file.
#include <QString>

// Keeps a copy of a damaged file beside it before anything replaces the file: under the first of
// "<file>.damaged", "<file>.damaged.2", "<file>.damaged.3", ... that no entry (file, folder, link)
// takes, so an earlier copy is never overwritten, and only once it holds every byte of the file
// (written to disk; a copy cut short, by a full disk for one, is removed again). A copy met on the
// way that holds the same bytes (a file, not a link) is the copy: the same damage met again, at
// every start until the file is replaced, is kept once. The copy's path; empty when no whole copy
// could be made, with the reason in why.
QString KeepDamagedCopy(const QString& file, QString* why = nullptr);
