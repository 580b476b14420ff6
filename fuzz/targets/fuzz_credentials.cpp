// The sign-in's credential reply. On any bytes: a CORRECT reply always names a user, no other
// outcome does. Against the reference server's own replies: every user name it accepts reads
// back exactly with CORRECT, and a refusal never reads as CORRECT, whatever name it carries. A
// held-back reply (429) always reads as a wait of 1 second to a day, whatever it says.
#include "community/accounts.h"
#include "community/community_site.h"
#include "controls/login/credential_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const CredentialReply any = CredentialCheck::read_reply(200, bytes);
    if (any.outcome == CredentialReply::CORRECT)
        FUZZ_CHECK(!any.for_user.trimmed().isEmpty());
    else
        FUZZ_CHECK(any.for_user.isEmpty());

    const CredentialReply held = CredentialCheck::read_reply(429, bytes);
    FUZZ_CHECK(held.outcome == CredentialReply::WAIT && held.for_user.isEmpty() && held.wait_seconds >= 1 &&
               held.wait_seconds <= CredentialCheck::LONGEST_WAIT_SECONDS);

    const std::string name = bytes.toStdString();
    const std::string refused = pib::community::credentials_xml(false, name);
    FUZZ_CHECK(CredentialCheck::read_reply(200, QByteArray::fromStdString(refused)).outcome != CredentialReply::CORRECT,
               QString::fromStdString(refused));
    if (pib::community::AccountStore::is_valid_name(name)) {
        const CredentialReply accepted =
            CredentialCheck::read_reply(200, QByteArray::fromStdString(pib::community::credentials_xml(true, name)));
        FUZZ_CHECK(accepted.outcome == CredentialReply::CORRECT, QString::fromUtf8(bytes));
        FUZZ_CHECK(accepted.for_user == QString::fromUtf8(bytes),
                   QStringLiteral("[%1] read as [%2]").arg(QString::fromUtf8(bytes), accepted.for_user));
    }
    return 0;
}
