#include <QApplication>
#include <QStringList>

#include "core/context.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("pellor");
    core::ctx().app.CommandLine = QApplication::arguments().mid(1).join(' ');
    return 0;
}
