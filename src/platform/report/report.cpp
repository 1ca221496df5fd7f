#include "platform/report/report.h"

#include "platform/base/dberror.h"
#include "platform/report/expr.h"
#include "platform/report/painter.h"
#include "platform/report/preview.h"

#include <QFile>
#include <QSaveFile>

#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Stands for the page count until the last page is known.
const QString kTotalPagesMark = u"\uE000TOTALPAGES\uE001"_s;
constexpr double kFitSlack = 0.001; // mm: a band exactly filling the page still fits

TfrPreviewFn &previewHandler()
{
    static TfrPreviewFn fn = [](TfrReport &r) { showPreview(r); };
    return fn;
}

/// A memo's text split into literal runs and [expressions]; brackets nest, quotes hide brackets.
struct Segment
{
    QString Literal;
    std::unique_ptr<TfrExpr> Expr;
};

std::vector<Segment> splitMemo(const QString &text)
{
    std::vector<Segment> out;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (j >= text.size())
            throw dbc::DbError(u"Не закрыта скобка «[» в тексте «%1»"_s.arg(text));
        if (!literal.isEmpty())
            out.push_back(Segment{std::exchange(literal, {}), nullptr});
        out.push_back(Segment{{}, std::make_unique<TfrExpr>(text.mid(i + 1, j - i - 1))});
        i = j;
    }
    if (!literal.isEmpty())
        out.push_back(Segment{literal, nullptr});
    return out;
}

} // namespace

TfrDataSource &TfrDataRegistry::Resolve(const QString &name) const
{
    const QString key = name.toLower();
    if (const auto b = m_bridges.constFind(key); b != m_bridges.cend()) {
        if (!(*b)->DataSet)
            throw dbc::DbError(u"Набору данных «%1» не назначен источник"_s.arg(name));
        return *(*b)->DataSet;
    }
    if (const auto d = m_dataSets.constFind(key); d != m_dataSets.cend() && *d)
        return **d;
    throw dbc::DbError(u"Неизвестный набор данных «%1»"_s.arg(name));
}

TfrPreviewFn setPreviewHandler(TfrPreviewFn fn)
{
    return std::exchange(previewHandler(), std::move(fn));
}

class TfrReport::Preparer final : public TfrExprContext
{
public:
    explicit Preparer(TfrReport &report) : m_r(report), m_now(report.Now ? report.Now() : QDateTime::currentDateTime())
    {}

    std::vector<TfrPreparedPage> run()
    {
        checkFields();
        for (const auto &page : m_r.m_template.Pages) {
            m_page = page.get();
            m_headerToReprint = nullptr;
            newPage();
            for (const auto &band : page->Bands)
                processBand(*band);
            finishPage();
        }
        const QString total = QString::number(m_pages.size());
        for (auto &p : m_pages)
            for (auto &item : p.Items)
                if (item.Kind == TfrItemKind::Text && item.Text.contains(kTotalPagesMark))
                    item.Text.replace(kTotalPagesMark, total);
        return std::move(m_pages);
    }

    QVariant Value(const QString &name) override
    {
        QVariant v;
        if (m_r.OnGetValue && m_r.OnGetValue(name, v))
            return v;
        if (const auto it = m_r.Variables.constFind(name); it != m_r.Variables.cend())
            return *it;
        const QString up = name.toUpper();
        if (up == u"PAGE#"_s)
            return qint64(m_pages.size());
        if (up == u"TOTALPAGES"_s)
            return kTotalPagesMark;
        if (up == u"LINE#"_s)
            return qint64(m_line);
        if (up == u"DATE"_s)
            return QDateTime(m_now.date(), QTime(0, 0));
        if (up == u"TIME"_s)
            return formatDateTime(u"hh:nn:ss"_s, m_now);
        fail(u"неизвестная переменная «%1»"_s.arg(name));
    }

    QVariant Field(const QString &dataSet, const QString &field) override
    {
        TfrDataSource &ds = m_r.Data.Resolve(dataSet);
        keepRow();
        if (!ds.HasField(field))
            fail(u"поле «%1.%2» не найдено"_s.arg(dataSet, field));
        return ds.FieldValue(field);
    }

    QVariant Aggregate(const QString &upperName, const TfrNode *arg, const QString &bandName) override
    {
        const TfrBand *band = m_dataBand ? m_dataBand : m_lastDataBand;
        if (!bandName.isEmpty())
            band = m_r.m_template.FindBand(bandName);
        if (!band || band->Type != TfrBandType::MasterData)
            fail(u"%1: нет полосы данных «%2»"_s.arg(upperName, bandName));
        TfrDataSource *ds = band->DataSet.isEmpty() ? nullptr : &m_r.Data.Resolve(band->DataSet);
        const int rows = ds ? ds->RecordCount() : 1;
        if (!arg)
            return qint64(rows);
        const int saved = ds ? ds->RecNo() : 0;
        const int savedLine = m_line;
        QVariant sum = qint64(0);
        for (int i = 1; i <= rows; ++i) {
            if (ds)
                ds->SetRecNo(i);
            m_line = i;
            const QVariant v = evaluateNode(arg, *this);
            if (v.isValid())
                sum = addValues(sum, v);
        }
        m_line = savedLine;
        if (ds && saved > 0)
            ds->SetRecNo(saved);
        return sum;
    }

    QVariant Function(const QString &upperName, const QVariantList &args) override
    {
        QVariant v;
        if (m_r.OnUserFunction && m_r.OnUserFunction(upperName, args, v))
            return v;
        fail(u"неизвестная функция «%1»"_s.arg(upperName));
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw dbc::DbError(u"Отчет «%1», объект «%2»: %3"_s.arg(m_r.Title, m_object, what));
    }

    static QVariant addValues(const QVariant &a, const QVariant &b)
    {
        static const TfrExpr plus(u"a + b"_s);
        struct Pair final : TfrExprContext
        {
            QVariant A, B;
            QVariant Value(const QString &n) override { return n == u"a"_s ? A : B; }
            QVariant Field(const QString &, const QString &) override { return {}; }
            QVariant Aggregate(const QString &, const TfrNode *, const QString &) override { return {}; }
            QVariant Function(const QString &, const QVariantList &) override { return {}; }
        } ctx;
        ctx.A = a;
        ctx.B = isNumber(b) ? b : QVariant(toDouble(b));
        return plus.Evaluate(ctx);
    }

    /// Every field a memo names must exist, also in a band that prints no row, so a typo fails at once.
    void checkFields()
    {
        for (const auto &page : m_r.m_template.Pages)
            for (const auto &band : page->Bands) {
                if (band->Type == TfrBandType::MasterData && !band->DataSet.isEmpty())
                    m_r.Data.Resolve(band->DataSet);
                for (const auto &obj : band->Objects) {
                    if (obj->Kind != TfrObjectKind::Memo)
                        continue;
                    const auto &memo = static_cast<const TfrMemoView &>(*obj);
                    m_object = memo.Name;
                    auto it = m_segments.find(&memo);
                    if (it == m_segments.end())
                        it = m_segments.emplace(&memo, splitMemo(memo.Text)).first;
                    for (const Segment &s : it->second)
                        if (s.Expr)
                            for (const auto &[ds, field] : s.Expr->Fields())
                                if (!m_r.Data.Resolve(ds).HasField(field))
                                    fail(u"поле «%1.%2» не найдено"_s.arg(ds, field));
                }
            }
        m_object.clear();
    }

    /// A data band reads its own row, whatever a function did to the dataset meanwhile.
    void keepRow()
    {
        if (m_dataSource && m_line > 0 && m_dataSource->RecNo() != m_line)
            m_dataSource->SetRecNo(m_line);
    }

    void processBand(TfrBand &band)
    {
        switch (band.Type) {
        case TfrBandType::PageHeader:
        case TfrBandType::PageFooter: return;
        case TfrBandType::Header:
            m_headerToReprint = band.ReprintOnNewPage ? &band : nullptr;
            printBand(band);
            return;
        case TfrBandType::MasterData: {
            TfrDataSource *ds = band.DataSet.isEmpty() ? nullptr : &m_r.Data.Resolve(band.DataSet);
            const int rows = ds ? ds->RecordCount() : 1;
            m_dataBand = &band;
            m_dataSource = ds;
            for (int i = 1; i <= rows; ++i) {
                m_line = i;
                if (ds)
                    ds->SetRecNo(i);
                printBand(band);
            }
            m_dataBand = nullptr;
            m_dataSource = nullptr;
            m_lastDataBand = &band;
            m_headerToReprint = nullptr;
            return;
        }
        default: printBand(band); return;
        }
    }

    QString expand(const TfrMemoView &memo)
    {
        auto it = m_segments.find(&memo);
        if (it == m_segments.end())
            it = m_segments.emplace(&memo, splitMemo(memo.Text)).first;
        QString out;
        for (const Segment &s : it->second) {
            if (!s.Expr) {
                out += s.Literal;
                continue;
            }
            keepRow();
            out += displayText(s.Expr->Evaluate(*this), memo.Format);
        }
        return out;
    }

    std::vector<TfrPreparedItem> evaluate(TfrBand &band, double &height)
    {
        std::vector<TfrPreparedItem> items;
        items.reserve(band.Objects.size());
        height = band.Height;
        for (const auto &obj : band.Objects) {
            m_object = obj->Name;
            TfrPreparedItem item = preparedItem(*obj);
            if (obj->Kind == TfrObjectKind::Memo) {
                const auto &m = static_cast<const TfrMemoView &>(*obj);
                item.Text = expand(m);
                if (m.Stretch) {
                    const double need = textHeightMm(itemFont(m.FontName, m.FontSize, m.Bold, m.Italic), item.Text,
                                                     m.Rect.width(), m.Align | (m.WordWrap ? Qt::TextWordWrap : 0));
                    if (need > item.Rect.height())
                        item.Rect.setHeight(need);
                    height = std::max(height, item.Rect.bottom());
                }
            }
            items.push_back(std::move(item));
        }
        // Stretching memos that reach the band's bottom grow with the band, so the cells of a row stay even.
        for (size_t i = 0; i < items.size(); ++i) {
            const auto &obj = *band.Objects[i];
            if (obj.Kind == TfrObjectKind::Memo && static_cast<const TfrMemoView &>(obj).Stretch
                && obj.Rect.bottom() >= band.Height - 0.01)
                items[i].Rect.setBottom(std::max(items[i].Rect.bottom(), height));
        }
        m_object.clear();
        return items;
    }

    void place(std::vector<TfrPreparedItem> &&items, double height)
    {
        auto &page = m_pages.back();
        for (auto &item : items) {
            item.Rect.translate(m_page->MarginLeft, m_y);
            page.Items.push_back(std::move(item));
        }
        m_y += height;
    }

    void printBand(TfrBand &band)
    {
        if (m_r.OnBeginBand)
            m_r.OnBeginBand(band);
        if (band.ForceNewPage && m_hasBody)
            newPage();
        double height = 0;
        auto items = evaluate(band, height);
        if (m_hasBody && m_y + height > m_bodyBottom + kFitSlack)
            newPage();
        place(std::move(items), height);
        m_hasBody = true;
    }

    void newPage()
    {
        if (!m_pages.empty() && m_pageOpen)
            finishPage();
        TfrPreparedPage page;
        page.Size = QSizeF(m_page->Width, m_page->Height);
        m_pages.push_back(std::move(page));
        m_pageOpen = true;
        m_y = m_page->MarginTop;
        m_hasBody = false;
        double footers = 0;
        for (const auto &b : m_page->Bands)
            if (b->Type == TfrBandType::PageFooter)
                footers += b->Height;
        m_bodyBottom = m_page->Height - m_page->MarginBottom - footers;
        for (const auto &b : m_page->Bands)
            if (b->Type == TfrBandType::PageHeader)
                printFixed(*b);
        if (m_dataBand && m_headerToReprint)
            printFixed(*m_headerToReprint);
    }

    /// Page headers, footers and reprinted headers: no page break of their own.
    void printFixed(TfrBand &band)
    {
        if (m_r.OnBeginBand)
            m_r.OnBeginBand(band);
        double height = 0;
        auto items = evaluate(band, height);
        place(std::move(items), height);
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        m_pageOpen = false;
        m_y = m_bodyBottom;
        for (const auto &b : m_page->Bands)
            if (b->Type == TfrBandType::PageFooter)
                printFixed(*b);
    }

    TfrReport &m_r;
    const QDateTime m_now;
    std::vector<TfrPreparedPage> m_pages;
    const TfrPage *m_page = nullptr;
    bool m_pageOpen = false;
    bool m_hasBody = false;
    double m_y = 0;
    double m_bodyBottom = 0;
    TfrBand *m_dataBand = nullptr;
    TfrBand *m_lastDataBand = nullptr;
    TfrBand *m_headerToReprint = nullptr;
    TfrDataSource *m_dataSource = nullptr;
    int m_line = 0;
    QString m_object;
    std::unordered_map<const TfrMemoView *, std::vector<Segment>> m_segments;
};

TfrReport::TfrReport() = default;
TfrReport::~TfrReport() = default;

void TfrReport::LoadFromFile(const QString &path)
{
    m_template = TfrTemplate::LoadFromFile(path);
    m_fileName = path;
    m_prepared.clear();
}

void TfrReport::SaveToFile(const QString &path) const
{
    m_template.SaveToFile(path);
}

void TfrReport::Clear()
{
    m_template = TfrTemplate();
    m_fileName.clear();
    m_prepared.clear();
}

void TfrReport::PrepareReport()
{
    m_prepared.clear();
    m_prepared = Preparer(*this).run();
}
void TfrReport::ShowPreparedReport()
{
    previewHandler()(*this);
}

void TfrReport::ExportPdf(const QString &path) const
{
    writePdf(path, m_prepared, Title);
}

} // namespace report
