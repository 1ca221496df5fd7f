/*
 * Writes and reads step lists as tab-separated lines with backslash escapes, and cuts a failing
 * list down by delta debugging. formatStep escapes each field and joins them with tabs, and
 * parseStep splits on tabs and unescapes, so a step survives the round trip; readSteps and
 * writeSteps apply these line by line, with "# " comment lines that parseStep skips. minimise
 * works only on positions, building candidate subsets with split and without, and leaves the
 * replaying to its caller's fails callback.
 */
#include "monkey/steps.h"

#include <QFile>
#include <QTextStream>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// The backslash is doubled too, so an escaped tab "\t" cannot be mistaken for a field that really
// holds a backslash followed by "t".
QString escapeField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

QString unescapeField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash as the last character is kept as it is; any other escaped character that is
        // not t, n or r stands for itself, so "\\" gives one backslash.
        if (field[i] != u'\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const QChar next = field[++i];
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

/// The positions of `c` cut into `n` runs of nearly equal length.
std::vector<std::vector<int>> split(const std::vector<int> &c, size_t n)
{
    // Later runs take the remainder: five positions in two runs give end = 0 + 5/2 = 2, then 2 +
    // 3/1 = 5, so [0,1] and [2,3,4]; no run is empty while n is at most c.size().
    std::vector<std::vector<int>> out;
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t end = start + (c.size() - start) / (n - i);
        out.emplace_back(c.begin() + qsizetype(start), c.begin() + qsizetype(end));
        start = end;
    }
    return out;
}

// One pass that relies on `part` being a run of `c` in the same order, as split makes it.
std::vector<int> without(const std::vector<int> &c, const std::vector<int> &part)
{
    std::vector<int> out;
    size_t j = 0;
    for (const int x : c) {
        if (j < part.size() && part[j] == x)
            ++j;
        else
            out.push_back(x);
    }
    return out;
}

} // namespace

QString formatStep(const Step &step)
{
    QStringList fields{escapeField(step.op), escapeField(step.path)};
    for (const QString &a : step.args)
        fields << escapeField(a);
    return fields.join(u'\t');
}

std::optional<Step> parseStep(const QString &line)
{
    if (line.trimmed().isEmpty() || line.startsWith(u'#'))
        return std::nullopt;
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;
    Step step{unescapeField(fields[0]), unescapeField(fields[1]), {}};
    for (qsizetype i = 2; i < fields.size(); ++i)
        step.args << unescapeField(fields[i]);
    return step;
}

std::vector<Step> readSteps(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + file.toStdString());
    std::vector<Step> steps;
    QTextStream in(&f);
    while (!in.atEnd()) {
        if (auto step = parseStep(in.readLine()))
            steps.push_back(std::move(*step));
    }
    return steps;
}

void writeSteps(const QString &file, const std::vector<Step> &steps, const QStringList &comments)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw std::runtime_error("cannot write " + file.toStdString());
    QTextStream out(&f);
    for (const QString &c : comments)
        out << "# " << c << '\n';
    for (const Step &s : steps)
        out << formatStep(s) << '\n';
}

Minimised minimise(int count, const std::function<bool(const std::vector<int> &)> &fails,
                   const std::function<bool()> &mayTry)
{
    Minimised m;
    std::vector<int> &c = m.kept;
    c.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        c[size_t(i)] = i;
    bool stopped = false;
    // Once mayTry says no, `stopped` stays set, so fails is never called again and the loop below
    // ends.
    const auto test = [&](const std::vector<int> &subset) {
        stopped = stopped || !mayTry();
        return !stopped && fails(subset);
    };
    size_t n = 2;
    while (c.size() >= 2 && !stopped) {
        // Each part alone first: a failing part becomes the whole candidate and the granularity
        // goes back to two.
        const auto parts = split(c, std::min(n, c.size()));
        bool reduced = false;
        for (const auto &part : parts) {
            if (test(part)) {
                c = part;
                n = 2;
                reduced = true;
                break;
            }
        }
        // With two parts, the complement of one is the other, already tried above, so complements
        // are tried only when there are more.
        if (!reduced && parts.size() > 2) {
            for (const auto &part : parts) {
                auto rest = without(c, part);
                if (test(rest)) {
                    c = std::move(rest);
                    // One part is gone, so one fewer part keeps the remaining parts about the same
                    // size.
                    n = std::max<size_t>(n - 1, 2);
                    reduced = true;
                    break;
                }
            }
        }
        // Four positions: [0,1] and [1,2]... neither half fails, so n becomes 4 and single
        // positions and their complements are tried; once n reaches c.size() and nothing fails, no
        // single position can be dropped and the search ends.
        if (!reduced) {
            if (n >= c.size())
                break;
            n = std::min(n * 2, c.size());
        }
    }
    // One step alone: it may be that nothing at all is needed.
    if (c.size() == 1 && test({}))
        c.clear();
    // Also false when mayTry refused the final empty-set try.
    m.minimal = !stopped;
    return m;
}

} // namespace monkey
