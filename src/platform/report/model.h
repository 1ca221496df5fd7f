#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace report {

enum class TfrBandType { ReportTitle, PageHeader, Header, MasterData, Footer, PageFooter, Summary };

/// Frame borders of a memo (bit set).
enum TfrFrameBorder { frbLeft = 1, frbTop = 2, frbRight = 4, frbBottom = 8, frbAll = 15 };

enum class TfrObjectKind { Memo, Picture, Line };

// Bounds of a template's numbers; a value outside them (or not a finite number) is a template error.
inline constexpr double kMaxMm = 1000;   ///< page sides, margins, band heights, positions and sizes
inline constexpr double kMinPageMm = 10; ///< the shortest page side
inline constexpr double kMinFontPt = 1;  ///< font sizes, points
inline constexpr double kMaxFontPt = 200;
inline constexpr double kMaxLineWidthMm = 10; ///< frame and line widths

/// An object of a band. `Rect` is in millimetres: x from the page's left margin, y from the band's top.
struct TfrView
{
    explicit TfrView(TfrObjectKind kind) : Kind(kind) {}
    virtual ~TfrView() = default;
    virtual std::unique_ptr<TfrView> Clone() const = 0;

    const TfrObjectKind Kind;
    QString Name;
    QRectF Rect;
    int Line = 0; ///< line of the template file it was read from (0: not read from a file)
};

/// A text object: its text may hold expressions in [ ].
struct TfrMemoView final : TfrView
{
    TfrMemoView() : TfrView(TfrObjectKind::Memo) {}
    std::unique_ptr<TfrView> Clone() const override { return std::make_unique<TfrMemoView>(*this); }

    QString Text;
    QString FontName = QStringLiteral("DejaVu Sans");
    double FontSize = 10;
    /// Points: a text that does not fit its box at `FontSize` is set smaller, down to this size, before
    /// the memo stretches (0: the size is fixed).
    double MinFontSize = 0;
    bool Bold = false;
    bool Italic = false;
    int Frame = 0;           ///< TfrFrameBorder bits
    double FrameWidth = 0.2; ///< mm
    int Align = 0x01 | 0x20; ///< Qt::Alignment bits (left, top by default)
    bool WordWrap = true;
    bool Stretch = false; ///< grows downwards to fit its text
    QString Format;       ///< number or date format of the values its expressions give
    QString Tag;          ///< two characters that mark frame and text as content ("n") or blank
};

struct TfrPictureView final : TfrView
{
    TfrPictureView() : TfrView(TfrObjectKind::Picture) {}
    std::unique_ptr<TfrView> Clone() const override { return std::make_unique<TfrPictureView>(*this); }

    /// An unreadable file leaves the picture empty.
    void LoadFromFile(const QString &path);
    void Clear() { Picture = QImage(); }

    QImage Picture;
    bool KeepAspect = true;
    int Frame = 0;
};

/// A straight line from the rectangle's top left to its bottom right corner.
struct TfrLineView final : TfrView
{
    TfrLineView() : TfrView(TfrObjectKind::Line) {}
    std::unique_ptr<TfrView> Clone() const override { return std::make_unique<TfrLineView>(*this); }

    double Width = 0.2; ///< mm
};

struct TfrBand
{
    TfrBand() = default;
    TfrBand(const TfrBand &other);

    QString Name;
    TfrBandType Type = TfrBandType::MasterData;
    double Height = 10;            ///< mm
    QString DataSet;               ///< a bridge or dataset name (data bands)
    bool ForceNewPage = false;     ///< starts on a new page
    bool ReprintOnNewPage = false; ///< a header printed again on every page its data continue on
    std::vector<std::unique_ptr<TfrView>> Objects;
};

struct TfrPage
{
    TfrPage() = default;
    TfrPage(const TfrPage &other);

    QString Name;
    double Width = 210; ///< mm, as oriented
    double Height = 297;
    bool Landscape = false;
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    std::vector<std::unique_ptr<TfrBand>> Bands;
};

/// A report template: pages of bands of objects, kept as XML in `.lrf` files.
struct TfrTemplate
{
    TfrTemplate() = default;
    TfrTemplate(const TfrTemplate &other);
    TfrTemplate &operator=(const TfrTemplate &other);
    TfrTemplate(TfrTemplate &&) = default;
    TfrTemplate &operator=(TfrTemplate &&) = default;

    /// Throws dbc::DbError naming the file (when given), the line and the object of a malformed text or
    /// of a number out of its bounds.
    static TfrTemplate FromXml(const QString &xml, const QString &fileName = {});
    QString ToXml() const;
    /// Throws dbc::DbError when the file is missing, unreadable or malformed.
    static TfrTemplate LoadFromFile(const QString &path);
    /// Writes the file whole or not at all; throws dbc::DbError when it cannot be written.
    void SaveToFile(const QString &path) const;

    TfrView *FindObject(const QString &name) const;
    TfrBand *FindBand(const QString &name) const;

    std::vector<std::unique_ptr<TfrPage>> Pages;
};

QString bandTypeName(TfrBandType type);

} // namespace report
