#include "platform/telephony/sip/TlsTrust.h"

#include <QCoreApplication>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>

// Declared by libre's header only for builds that define its OpenSSL macro.
extern "C" struct ssl_ctx_st* tls_openssl_context(const struct tls* tls);

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::TlsTrust)
};

// What the context's last failed check found, kept with the context (and freed with it: a
// connection may hold the context after the line let go of it).
struct Verdict {
    QString fault;
    std::string serverName;  // for SNI; empty when the line connects to an address
};

void freeVerdict(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<Verdict*>(ptr);
}

int verdictIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, &freeVerdict);
    return index;
}

Verdict* verdictOf(SSL_CTX* ctx) {
    return ctx ? static_cast<Verdict*>(SSL_CTX_get_ex_data(ctx, verdictIndex())) : nullptr;
}

int onVerify(int ok, X509_STORE_CTX* store) {
    if (ok) return ok;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    Verdict* v = verdictOf(ssl ? SSL_get_SSL_CTX(ssl) : nullptr);
    if (!v) return ok;
    const int err = X509_STORE_CTX_get_error(store);
    QString what = QString::fromUtf8(X509_verify_cert_error_string(err));
    if (X509* cert = X509_STORE_CTX_get_current_cert(store)) {
        char subject[256] = "";
        X509_NAME_oneline(X509_get_subject_name(cert), subject, sizeof subject);
        what += QStringLiteral(" (%1)").arg(QString::fromUtf8(subject));
    }
    v->fault = Text::tr("certificate not trusted: %1").arg(what);
    return ok;
}

// libre starts each connection's handshake without a server name; providers that serve several
// domains from one address pick the certificate by it. The callback runs before the
// ClientHello is written.
void onInfo(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START) || SSL_is_server(ssl)) return;
    Verdict* v = verdictOf(SSL_get_SSL_CTX(ssl));
    if (v && !v->serverName.empty() && !SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name))
        SSL_set_tlsext_host_name(const_cast<SSL*>(ssl), v->serverName.c_str());
}

}  // namespace

int clientTls(struct tls** out, const std::string& host, const QString& caFile, QString& fault) {
    struct tls* tls = nullptr;
    int err = tls_alloc(&tls, TLS_METHOD_SSLV23, nullptr, nullptr);
    SSL_CTX* ctx = err ? nullptr : tls_openssl_context(tls);
    if (!err && !ctx) err = ENOSYS;
    if (err) {
        fault = Text::tr("TLS is not available: %1").arg(QString::fromLocal8Bit(strerror(err)));
        mem_deref(tls);
        return err;
    }
    auto* verdict = new Verdict;
    SSL_CTX_set_ex_data(ctx, verdictIndex(), verdict);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    const bool loaded = caFile.isEmpty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                         : SSL_CTX_load_verify_locations(
                                               ctx, caFile.toLocal8Bit().constData(), nullptr) == 1;
    ERR_clear_error();
    if (!loaded) {
        fault = caFile.isEmpty() ? Text::tr("the system's CA certificates cannot be read")
                                 : Text::tr("the CA file %1 holds no certificate").arg(caFile);
        mem_deref(tls);
        return EINVAL;
    }
    // The name the certificate must carry: an address is checked against its IP entries.
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    std::string h = host;
    if (h.size() > 2 && h.front() == '[') h = h.substr(1, h.size() - 2);
    const bool address = X509_VERIFY_PARAM_set1_ip_asc(param, h.c_str()) == 1;
    const bool named = address || X509_VERIFY_PARAM_set1_host(param, h.c_str(), 0) == 1;
    if (!address) verdict->serverName = h;
    ERR_clear_error();
    if (!named || h.empty()) {
        fault = Text::tr("no host name to check the certificate against");
        mem_deref(tls);
        return EINVAL;
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &onVerify);
    SSL_CTX_set_info_callback(ctx, &onInfo);
    *out = tls;
    return 0;
}

QString takeCertificateFault(struct tls* tls) {
    Verdict* v = tls ? verdictOf(tls_openssl_context(tls)) : nullptr;
    if (!v) return {};
    QString f = v->fault;
    v->fault.clear();
    return f;
}

}  // namespace platform::telephony::sip
