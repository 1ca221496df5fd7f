#pragma once

#include "platform/dataset/memtable.h"

#include <memory>

class TRDM;
class TfrmFPrn;
class TfrmPrn;
struct TRptCnd;
struct TRpt9Source;

/// The fiscal part of the program, made once at start-up after the settings window, the report data
/// module and the print dialog, and destroyed before them: the receipt lines `qrRpt9`, the fiscal dialog,
/// report 9 as the report data module's builder, the print dialog's shift buttons, the fiscal switch,
/// and the register connected when it is switched on (`StartFR`). Its end closes the register.
class TFiscalPart final
{
public:
    TFiscalPart(TRDM &rdm, TfrmPrn &prn);
    ~TFiscalPart();
    TFiscalPart(const TFiscalPart &) = delete;
    TFiscalPart &operator=(const TFiscalPart &) = delete;

    dataset::TMemTable qrRpt9{QStringLiteral("qrRpt9")};
    std::unique_ptr<TfrmFPrn> frmFPrn;

private:
    TRDM &m_rdm;
    TfrmPrn &m_prn;
};

/// What report 9 takes from the report data module for the conditions `cnd`.
TRpt9Source Rpt9SourceOf(TRDM &rdm, const TRptCnd &cnd);
