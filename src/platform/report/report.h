#pragma once

#include "platform/report/model.h"
#include "platform/report/prepared.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <vector>

class QWidget;

namespace report {

/// A dataset as the engine reads it: rows by number, fields by name.
class TfrDataSource
{
public:
    virtual ~TfrDataSource() = default;
    virtual int RecordCount() = 0;
    /// 1-based, as the datasets count.
    virtual int RecNo() = 0;
    virtual void SetRecNo(int recNo) = 0;
    virtual bool HasField(const QString &name) = 0;
    /// The current row's value; Null is an invalid QVariant.
    virtual QVariant FieldValue(const QString &name) = 0;
};

/// A named bridge a template's data bands and expressions address; its dataset is set at run time.
struct TfrDBDataSet
{
    QString Name;
    TfrDataSource *DataSet = nullptr;
};

/// The datasets and bridges expressions may name, by component name. Not owned.
class TfrDataRegistry
{
public:
    void AddDataSet(const QString &name, TfrDataSource *dataSet) { m_dataSets.insert(name.toLower(), dataSet); }
    void AddBridge(TfrDBDataSet *bridge) { m_bridges.insert(bridge->Name.toLower(), bridge); }
    /// Throws dbc::DbError naming an unknown name or a bridge with no dataset.
    TfrDataSource &Resolve(const QString &name) const;
    /// The dataset registered under `name`; null when there is none.
    TfrDataSource *Find(const QString &name) const { return m_dataSets.value(name.toLower()); }

private:
    QHash<QString, TfrDataSource *> m_dataSets;
    QHash<QString, TfrDBDataSet *> m_bridges;
};

class TfrReport;

/// Shows a prepared report; the default opens the modal preview window. Tests install their own.
using TfrPreviewFn = std::function<void(TfrReport &)>;
TfrPreviewFn setPreviewHandler(TfrPreviewFn fn);

/// The report component: a template, the data it reads, its events, preparation into pages.
///
/// Preparation evaluates the objects of each band in document order. A name in an expression resolves
/// through `OnGetValue`, then `Variables`, then the built-ins (PAGE#, TOTALPAGES, LINE#, DATE, TIME); a
/// function the language lacks goes to `OnUserFunction`. An unknown name, dataset, field or function
/// fails the preparation with a dbc::DbError naming it and the object.
class TfrReport
{
public:
    TfrReport();
    ~TfrReport();
    TfrReport(const TfrReport &) = delete;
    TfrReport &operator=(const TfrReport &) = delete;

    QString Title;
    /// Report variables set by name.
    QHash<QString, QVariant> Variables;
    TfrDataRegistry Data;

    /// Called before a band is printed; may set its `ForceNewPage`.
    std::function<void(TfrBand &)> OnBeginBand;
    /// Answers a variable; false leaves the name to the store and the built-ins.
    std::function<bool(const QString &name, QVariant &value)> OnGetValue;
    /// Answers a function (name upper-cased, arguments evaluated); false: not known.
    std::function<bool(const QString &name, const QVariantList &args, QVariant &value)> OnUserFunction;
    /// The clock of DATE and TIME.
    std::function<QDateTime()> Now;

    /// Throws dbc::DbError when the file is missing or malformed.
    void LoadFromFile(const QString &path);
    /// As LoadFromFile, with a template already read (one being edited) that stands for the file `path`.
    void LoadTemplate(const TfrTemplate &tmpl, const QString &path);
    /// Throws dbc::DbError when the file cannot be written.
    void SaveToFile(const QString &path) const;
    void Clear();
    const QString &FileName() const { return m_fileName; }

    TfrTemplate &Template() { return m_template; }
    const TfrTemplate &Template() const { return m_template; }
    int PageCount() const { return int(m_template.Pages.size()); }
    TfrPage &Pages(int index) { return *m_template.Pages.at(size_t(index)); }
    TfrView *FindObject(const QString &name) const { return m_template.FindObject(name); }

    /// Throws dbc::DbError (see the class comment).
    void PrepareReport();
    const std::vector<TfrPreparedPage> &PreparedPages() const { return m_prepared; }
    void ShowPreparedReport();
    void ExportPdf(const QString &path) const;

private:
    class Preparer;

    TfrTemplate m_template;
    QString m_fileName;
    std::vector<TfrPreparedPage> m_prepared;
};

} // namespace report
