#pragma once
// Helpers for the test suites.
#include <QString>

namespace bvtest {

// The temporary folder created for this test executable (removed at exit).
QString TempRoot();

// A fresh, empty folder below TempRoot() for one test.
QString NewTempFolder(const QString& name = QString());

// Path to a file of the project's own fixtures (tests/data/<relative>).
QString FixturePath(const QString& relative);

// The public recordings folder (../shared/testdata/<relative>); empty when absent.
QString SharedTestData(const QString& relative = QString());

// Path of the staged build (the program root).
QString StageDir();

// Runs a program and returns its standard output; exitCode receives its exit status (-1 when it
// could not be started). Standard input is fed from 'input'.
QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int* exitCode = nullptr);

// True when a program is on the PATH.
bool HaveProgram(const QString& program);

} // namespace bvtest
