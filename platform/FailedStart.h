// The line that says why the game cannot start where no platform of Qt's started.
#pragma once

#include <QString>
#include <QStringList>

// Why none of the platforms tried started, from the fatal message Qt gave (which lists the
// platforms it has); where none was tried, the user's QT_QPA_PLATFORM named none.
QString FailedStartLine(const QString &qtMessage, const QStringList &tried,
                        const QString &usersValue);
