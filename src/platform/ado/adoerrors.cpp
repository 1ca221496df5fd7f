/*
 * Maps ADO's own result codes to the fixed descriptions ADO gives them, and throws them as
 * OleError tagged with the name of the raising object. Codes the switch does not list yield an
 * empty description, so raising one of those throws an OleError that carries only the code and the
 * source.
 */
#include "platform/ado/adoerrors.h"

#include "platform/ado/ado.h"

using namespace Qt::Literals::StringLiterals;

namespace ado::detail {

QString adoErrorText(qint32 code)
{
    switch (code) {
    case kAdErrItemNotFound:
        return u"Item cannot be found in the collection corresponding to the requested name or ordinal."_s;
    case kAdErrObjectClosed: return u"Operation is not allowed when the object is closed."_s;
    case kAdErrObjectOpen: return u"Operation is not allowed when the object is open."_s;
    case kAdErrNoCurrentRecord:
        return u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
               u"requires a current record."_s;
    case kAdErrProviderNotFound: return u"Provider cannot be found. It may not be properly installed."_s;
    case kAdErrInvalidArgument:
        return u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
               u"another."_s;
    case kAdErrFeatureNotAvailable: return u"Object or provider is not capable of performing requested operation."_s;
    case kAdErrInvalidConnection:
        return u"The connection cannot be used to perform this operation. It is either closed or invalid in "
               u"this context."_s;
    case kDbNoCommand: return u"Command text was not set for the command object."_s;
    case kXactNoTransaction: return u"No transaction is active."_s;
    // kEFail, kEInvalidArg, kENotImpl and the provider codes such as kDbNoTable fall through to
    // here, as does any unlisted number.
    default: return {};
    }
}

void raise(qint32 code, const QString &source)
{
    // The text is looked up when the error is thrown, so the description and the code that raise()
    // reports always come from the same table entry.
    throw OleError(adoErrorText(code), code, source);
}

} // namespace ado::detail
