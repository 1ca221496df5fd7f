/*
 * Passes the arguments after the program name, with streams over stdout and stderr, to runDbTool,
 * whose result becomes the exit code.
 */
#include "core/dbtool.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runDbTool(QCoreApplication::arguments().mid(1), out, err);
}
