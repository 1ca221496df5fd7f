#pragma once

#include "platform/dataset/memtable.h"

#include <memory>

class TRDM;
class TfrmFPrn;
struct TRptCnd;
struct TRpt9Source;

/// The fiscal part of the program, made once at start-up after the report data module and destroyed
/// before it: the receipt lines `qrRpt9`, the fiscal dialog (made when report 9 is first built), report 9
/// as the report data module's builder, the print dialog's shift operations, the fiscal switch, and the
/// register connected when it is switched on (`StartFR`). Its end closes the register.
class TFiscalPart final
{
public:
    explicit TFiscalPart(TRDM &rdm);
    ~TFiscalPart();
    TFiscalPart(const TFiscalPart &) = delete;
    TFiscalPart &operator=(const TFiscalPart &) = delete;

    dataset::TMemTable qrRpt9{QStringLiteral("qrRpt9")};
    std::unique_ptr<TfrmFPrn> frmFPrn;

private:
    /// The fiscal dialog, made on first use.
    TfrmFPrn &fprn();

    TRDM &m_rdm;
};

/// What report 9 takes from the report data module for the conditions `cnd`.
TRpt9Source Rpt9SourceOf(TRDM &rdm, const TRptCnd &cnd);
