#include "tests/desktop/documentation_pages.h"

#include <QFile>
#include <QRegularExpression>

namespace pages {

namespace {

// Stands for roff's \c, which joins a line to the next without a space.
constexpr QChar Joined = u'\x01';

// The arguments of a request line, each quoted one whole.
QStringList argumentsOf(const QString& line)
{
    static const QRegularExpression argument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QStringList arguments;
    for (const auto& match : argument.globalMatch(line.section(u' ', 1)))
        arguments.append(match.captured(1) + match.captured(2));
    return arguments;
}

// The words a line of the manual page puts on the page: its text, or the arguments of a
// font request (alternating fonts run them together); nothing for other requests.
QString wordsOfLine(const QString& line)
{
    if (!line.startsWith(u'.'))
        return line;
    const QString request = line.section(u' ', 0, 0);
    if (request == ".B" || request == ".I")
        return argumentsOf(line).join(u' ');
    static const QStringList alternating{".BR", ".RB", ".IR", ".RI", ".BI", ".IB"};
    if (alternating.contains(request))
        return argumentsOf(line).join(QString());
    return QString();
}

} // namespace

QString sourceFile(const QString& name)
{
    QFile file(QStringLiteral(MERNOT_SOURCE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList manualSection(const QString& title)
{
    const QStringList lines = sourceFile("packaging/mernot.1").replace("\\-", "-").split(u'\n');
    QStringList section;
    bool inside = false;
    for (const QString& line : lines) {
        if (line.startsWith(".SH "))
            inside = line.mid(4).remove(u'"') == title;
        else if (inside)
            section.append(line);
    }
    return section;
}

QStringList taggedLines(const QStringList& section)
{
    QStringList tags;
    for (qsizetype index = 1; index < section.size(); ++index) {
        if (section[index - 1] == ".TP")
            tags.append(section[index]);
    }
    return tags;
}

QString manualWords()
{
    QString page = sourceFile("packaging/mernot.1");
    page.replace("\\-", "-").replace("\\(mu", "×").replace("\\~", " ").replace("\\c", Joined);
    for (const char* nothing : {"\\&", "\\|", "\\%", "\\fR", "\\fB", "\\fI"})
        page.remove(QLatin1String(nothing));
    QStringList words;
    for (const QString& line : page.split(u'\n')) {
        if (const QString lineWords = wordsOfLine(line); !lineWords.isEmpty())
            words.append(lineWords);
    }
    return words.join(u' ').replace(QString(Joined) + u' ', QString()).simplified();
}

QString readmeWords()
{
    return sourceFile("README.md").simplified();
}

} // namespace pages
