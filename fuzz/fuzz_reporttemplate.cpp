#include "platform/base/dberror.h"
#include "platform/report/report.h"

#include <QByteArray>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Three rows of every field a template asks for; the field's name picks its type, so number, money-like,
/// date, text and Null values all reach the expressions and formats.
class AnyTable final : public report::TfrDataSource
{
public:
    int RecordCount() override { return 3; }
    int RecNo() override { return m_rec; }
    void SetRecNo(int recNo) override { m_rec = recNo; }
    bool HasField(const QString &name) override { return !name.startsWith(u'_'); }
    QVariant FieldValue(const QString &name) override
    {
        switch (qHash(name.toLower()) % 5) {
        case 0: return qint64(m_rec * 1000 - 7);
        case 1: return 12.5 * m_rec;
        case 2: return QDateTime(QDate(2026, 3, m_rec), QTime(15, 7));
        case 3: return u"Кольцо %1"_s.arg(m_rec);
        default: return m_rec == 2 ? QVariant() : QVariant(u"x"_s);
        }
    }

private:
    int m_rec = 1;
};

} // namespace

// Fonts are measured while stretching memos: an offscreen application, quiet about damaged input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_reporttemplate";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

// A template read from the bytes either is refused with the reader's error or writes back to a text that
// reads as the same template; preparing it on a fixture either fails with a named error or gives pages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    report::TfrReport r;
    try {
        r.Template() = report::TfrTemplate::FromXml(xml);
    } catch (const dbc::DbError &) {
        return 0;
    }
    const QString written = r.Template().ToXml();
    try {
        if (report::TfrTemplate::FromXml(written).ToXml() != written)
            std::abort();
    } catch (const dbc::DbError &) {
        std::abort();
    }

    // Every dataset the template names reads the same fixture table.
    AnyTable table;
    static const QRegularExpression fieldRef(uR"((\w+)\s*\.\s*")"_s);
    for (const auto &page : r.Template().Pages) {
        for (const auto &band : page->Bands) {
            if (!band->DataSet.isEmpty())
                r.Data.AddDataSet(band->DataSet, &table);
            for (const auto &obj : band->Objects) {
                if (obj->Kind != report::TfrObjectKind::Memo)
                    continue;
                for (const auto &m : fieldRef.globalMatch(static_cast<const report::TfrMemoView &>(*obj).Text))
                    r.Data.AddDataSet(m.captured(1), &table);
            }
        }
    }
    r.Title = u"fuzz"_s;
    r.Variables.insert(u"Var"_s, 42);
    r.Now = [] { return QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3)); };
    try {
        r.PrepareReport();
    } catch (const dbc::DbError &) {}
    return 0;
}
