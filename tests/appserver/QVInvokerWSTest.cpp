// The web-service invoker against a loopback stand-in of the web service that runs each batch
// through the sample enterprise's database invoker: the caller gets what the database invoker
// would have given, plain or compressed, failures as the service's message, and transport
// failures as errors that leave the results alone.
#include "SampleMarket.h"
#include "SoapLoopback.h"
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/invoker/IQVWebInvokerModual.h"
#include "appserver/invoker/QVInvokerWS.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/base/PCCommands.h"
#include "core/session/PCLoginSession.h"

#include <QUrl>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

// The fixture joins two marketplaces. The client's enterprises send their batches to the loopback
// over HTTP, and the loopback runs them through the database invoker of the server's enterprise. A
// test can therefore run one batch directly and once more through the web service, and compare the
// two outcomes.
class QVInvokerWSTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = TestDatabase::create(TestEngine::SQLite);
        // The loopback has to exist before the deploy file is written, because its address goes
        // into the file.
        loopback = std::make_unique<SoapLoopback>();
        // The client's marketplace: the sample enterprise through the web service, plain and
        // compressed; then the server's, whose database invoker the loopback runs.
        QVInvokerWS::InstallFactory();
        ASSysCache::InstallFactory();
        ASAppServer::InstallFactory();
        // Both enterprises use the same folder and the deployment W and differ only in COMPRESS:
        // the tests expect 'YES' to give plain calls and 'true' compressed ones. The spaces around
        // the URL are deliberate, as GetURL must return it without them. Passing both values in
        // one arg call keeps a percent sign in the folder path from being taken for a placeholder.
        install.writeDeployFile(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'><PR DEPLOY='W' "
                                               "COMPRESS='YES'/></ENTERPRISE><ENTERPRISE CODE='QVZIP' PATH='%1'><PR "
                                               "DEPLOY='W' COMPRESS='true'/></ENTERPRISE><DEPLOYMENTS><ITEM CODE='W' "
                                               "TYPE='WS' URL=' %2 '/></DEPLOYMENTS></ENTERPRISES>")
                                    .arg(clientFolder.path(), loopback->url()));
        client = std::make_unique<ASMarketplace>(ttPR);
        server = openSampleMarket(install, serverFolder.path(), db->connectionText());
        ASEnterprise* demo = server->GetEnterprise("QVDEMO");
        loopback->setInvoker(demo->getInvoker());
        // A session of the administrator, as the login service registers one.
        std::unique_ptr<ASDBConnection> c = demo->getInvoker()->CreateDBConnection();
        // "S-1" is the session the tests name in their batches; a batch with an empty session
        // finds no such entry and fails. The connection is only lent here and closes with its
        // unique_ptr when SetUp ends.
        server->getSessionMngr()->AddSession(
            std::make_shared<PCLoginSession>("QVDEMO", "S-1", "1", "admin", "系统管理员", "127.0.0.1", "h1", "00-11",
                                             QString(), 0.0, 0.0, QString(), QString(), QString()),
            c.get());
    }
    // The loopback goes first because it holds a plain pointer to the invoker owned by the
    // server's enterprise. The server can be released only when no request can reach that invoker
    // any more.
    void TearDown() override {
        loopback.reset();
        server.reset();
        client.reset();
    }

    // A batch of one META command, in the session or without one.
    static QString batch(const QString& sessionID) {
        // The session is the only part that varies, so a successful and a failing batch differ in
        // nothing else.
        PCCommands commands;
        commands.SetERI("QVDEMO");
        commands.SessionID = sessionID;
        commands.AddItem(-1, "META", "QVDEMO", QString(), "GetEntitys", QString(), QString());
        return commands.GetStr();
    }
    // Results and error of the batch through an invoker.
    static std::pair<QString, QString> run(QVInvoker* invoker, const QString& commands) {
        // Results are returned even when the batch fails, since a failed batch still fills them.
        // On success the second value is the text "<no error>", not an empty string.
        QString results;
        const QString error = errorText([&] { invoker->ExecuteCommands(commands, results); });
        return {results, error};
    }

    // Members are destroyed in reverse order, so the database object goes before the folders and
    // the installation it was declared after.
    TestInstallation install;
    QTemporaryDir clientFolder, serverFolder;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<SoapLoopback> loopback;
    std::unique_ptr<ASMarketplace> client, server;
};

} // namespace

TEST_F(QVInvokerWSTest, AnswersAsTheDatabaseInvoker) {
    QVInvoker* direct = server->GetEnterprise("QVDEMO")->getInvoker();
    // Each enterprise is tried with the registered session and with none, so success and failure
    // are both seen in plain and in compressed form.
    const struct {
        const char* enterprise;
        const char* session;
        bool compressed;
        bool succeeds;
    } cases[] = {
        {"QVDEMO", "S-1", false, true},
        {"QVDEMO", "", false, false},
        {"QVZIP", "S-1", true, true},
        {"QVZIP", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.enterprise) + " " + c.session);
        // The cast proves that the deploy file gave the enterprise a web-service invoker. With a
        // database invoker the comparison below would pass without any call going out.
        auto* invoker = dynamic_cast<QVInvokerWS*>(client->GetEnterprise(c.enterprise)->getInvoker());
        ASSERT_NE(invoker, nullptr);
        EXPECT_EQ(invoker->GetURL(), loopback->url());
        const QString commands = batch(c.session);
        // The direct run sets the expectation. It doesn't pass through the loopback, so last()
        // below still describes the web call of this round.
        const auto [wantResults, wantError] = run(direct, commands);
        const auto [results, error] = run(invoker, commands);
        EXPECT_EQ(results, wantResults);
        EXPECT_TRUE(results.contains("RESULTS"));
        // Checks the direct run against the table first: if both batches failed, or both
        // succeeded, the comparison of the two ways would prove less than it seems to.
        EXPECT_EQ(wantError == "<no error>", c.succeeds) << s(wantError);
        // The web invoker puts a fixed line before the service's message, so a failure reads as
        // that line, CRLF and then the database invoker's own text.
        EXPECT_EQ(error, c.succeeds ? wantError : "服务器返回错误信息如下:\r\n" + wantError);

        const SoapLoopback::Call call = loopback->last();
        EXPECT_EQ(call.path, "/soap/IQVWebInvokerModual");
        EXPECT_EQ(call.soapAction, "\"urn:QVWebInvokerModual-IQVWebInvokerModual#ExeCommands\"");
        EXPECT_EQ(call.operation, "ExeCommands");
        EXPECT_EQ(call.nameSpace, "urn:QVWebInvokerModual-IQVWebInvokerModual");
        EXPECT_EQ(call.enterpriseCode, c.enterprise);
        EXPECT_EQ(call.asPath, "SYS");
        // The compression option travels to the service in the message parameter, which is empty
        // for a plain call.
        EXPECT_EQ(call.asMessage, c.compressed ? "COMPRESS=TRUE" : "");
        // Plain parameters arrive as the batch itself. Compressed ones must differ from it and
        // give it back when unpacked, which the next check does.
        EXPECT_EQ(call.asParams == commands, !c.compressed);
        if (c.compressed) {
            EXPECT_EQ(PCTools::DeCompressStrForWS(call.asParams), commands);
        }
    }
}

TEST_F(QVInvokerWSTest, ClassLevelCallAndWSDLMode) {
    const QString commands = batch("S-1");
    QString results;
    // This form takes a bare address and no enterprise, so the request carries the code QVHOME6
    // and no compression option.
    QVInvokerWS::ExecuteCommands(loopback->url(), commands, results);
    EXPECT_TRUE(results.contains("RESULTS"));
    EXPECT_EQ(loopback->last().enterpriseCode, "QVHOME6");
    EXPECT_EQ(loopback->last().asMessage, "");
    EXPECT_EQ(loopback->last().asParams, commands);

    // WSDL mode fetches no WSDL: the call goes to the service address it names.
    QString viaWSDL, message;
    // The call returns 1 for a batch that succeeds and delivers the results through the fourth
    // argument.
    EXPECT_EQ(
        GetIQVWebInvokerModual(true, loopback->wsdlUrl())->ExeCommands("QVDEMO", "SYS", commands, viaWSDL, message), 1);
    EXPECT_EQ(viaWSDL, results);
    EXPECT_EQ(loopback->last().path, "/soap/IQVWebInvokerModual");

    // No address: the service on this computer.
    const struct {
        bool wsdl;
        const char* addr;
        const char* calls;
    } addresses[] = {
        {false, "", "http://localhost/wsdl/IQVWebInvokerModual/soap/IQVWebInvokerModual"},
        {true, "", "http://localhost/soap/IQVWebInvokerModual"},
        {false, "https://h:8443/x", "https://h:8443/x"},
    };
    for (const auto& a : addresses) {
        auto transport = std::make_shared<QVSoapTransport>();
        // The returned interface is dropped at once. The transport is shared with the caller, so
        // the address and timeout set on it can still be read afterwards.
        GetIQVWebInvokerModual(a.wsdl, a.addr, transport);
        EXPECT_EQ(transport->ServiceAddress(), a.calls) << a.addr;
        EXPECT_EQ(transport->ReceiveTimeout, 6000000);
    }
}

TEST_F(QVInvokerWSTest, TransportFailuresAreErrorsAndLeaveTheResults) {
    // A port bound but not listening refuses connections.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one and getsockname reads it back. The
    // socket is kept open through the calls so that no other program can take the port and answer.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/soap/IQVWebInvokerModual").arg(ntohs(a.sin_port));

    const QString commands = batch("S-1");
    // The plain and the compressed way must fail alike, so both are tried against the same refused
    // port.
    for (const QString& options : {QString(), QStringLiteral("COMPRESS=TRUE")}) {
        // A marker text shows whether the call touched the results; an empty string could not tell
        // "left alone" from "cleared".
        QString results = "as passed";
        const QString error =
            errorText([&] { QVInvokerWS::WebSvrCall(refused, "QVDEMO", commands, results, options); });
        EXPECT_TRUE(error.startsWith("无法调用Web服务")) << s(error);
        EXPECT_EQ(results, "as passed");
    }
    ::close(sock);

    // A fault of the service is an error too.
    loopback->setInvoker(nullptr);
    QString results = "as passed";
    // Without an invoker the loopback answers with a fault. Its text arrives bare, without the
    // line that precedes a failed batch's message.
    EXPECT_EQ(
        errorText([&] { QVInvokerWS::WebSvrCall(loopback->url(), "QVDEMO", commands, results, "COMPRESS=TRUE"); }),
        "no invoker");
    EXPECT_EQ(results, "as passed");
}

TEST_F(QVInvokerWSTest, HttpsVerifiesTheServerCertificate) {
    // A server whose certificate no authority signed: the call must not reach it.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // The name returned belongs to the certificate, so the entry is added in place and nothing is
    // freed separately. The common name is the address called below, which leaves the unknown
    // signer as the reason to refuse.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same, which makes the certificate self-signed. The name is
    // copied, so its entry must have been added before this.
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above. It returns the
    // signature's size, or zero on failure.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    httplib::SSLServer tls(cert, key);
    // The handler runs on a thread of the server while the test reads the count, hence the atomic.
    std::atomic<int> served{0};
    tls.Post("/soap/IQVWebInvokerModual", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("", "text/xml");
    });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { tls.listen_after_bind(); });
    // The call and the later stop() both need a running server; a stop that came too early would
    // leave the listener thread with nothing to end it.
    while (!tls.is_running())
        std::this_thread::yield();
    QString results = "as passed";
    const QString error = errorText([&] {
        QVInvokerWS::WebSvrCall(QStringLiteral("https://127.0.0.1:%1/soap/IQVWebInvokerModual").arg(port), "QVDEMO",
                                batch("S-1"), results, QString());
    });
    // The listener returns only after stop(), so the order is stop, join, and then release of the
    // certificate and key.
    tls.stop();
    listener.join();
    X509_free(cert);
    EVP_PKEY_free(key);
    EXPECT_TRUE(error.startsWith("无法调用Web服务")) << s(error);
    // The ending names the cause, which tells a rejected certificate from a refused connection, as
    // both begin with the same text.
    EXPECT_TRUE(error.endsWith(":SSLServerVerification")) << s(error);
    EXPECT_EQ(served.load(), 0);
    EXPECT_EQ(results, "as passed");
}

TEST_F(QVInvokerWSTest, KeepsTheConnectionWhileTheServerDoes) {
    ASEnterprise* demo = server->GetEnterprise("QVDEMO");
    const QString commands = batch("S-1");
    // The expected connections follow from the limits. Four calls at two requests per connection
    // need two. With no keep-alive time, a pause of 100 ms outlasts the server's patience. At 700
    // ms the server would still hold the connection for its full second, yet the client must open
    // a new one by its own idle limit.
    const struct {
        const char* name;
        time_t keepAliveSeconds;
        std::size_t keepAliveMaxCount;
        int calls;
        int pauseMs;     // between the calls
        int connections; // the server saw
    } cases[] = {
        {"back to back", 1, 1000, 4, 0, 1},
        {"server closes after two requests", 1, 2, 4, 0, 2},
        {"server closed the idle connection", 0, 1000, 2, 100, 2},
        {"idle too long to be reused", 1, 1000, 2, 700, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoapLoopback web(c.keepAliveSeconds, c.keepAliveMaxCount);
        web.setInvoker(demo->getInvoker());
        // Each new connection comes from another client port, so the number of distinct ports is
        // the number of connections the server saw.
        std::set<int> ports;
        for (int i = 0; i < c.calls; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            QString results;
            EXPECT_EQ(s(errorText([&] { QVInvokerWS::WebSvrCall(web.url(), "QVDEMO", commands, results, QString()); })),
                      "<no error>");
            EXPECT_TRUE(results.contains("RESULTS"));
            ports.insert(web.last().clientPort);
        }
        EXPECT_EQ(int(ports.size()), c.connections);
        web.setInvoker(nullptr);
    }
}

TEST_F(QVInvokerWSTest, CallsFromSeveralThreadsGetTheirOwnAnswers) {
    QVInvoker* direct = server->GetEnterprise("QVDEMO")->getInvoker();
    // One invoker is shared by all the threads, so state kept in it between calls could mix up
    // their answers.
    QVInvoker* invoker = client->GetEnterprise("QVZIP")->getInvoker();
    // A batch that succeeds and one that fails, each with the answer the database gives.
    const QString batches[] = {batch("S-1"), batch("")};
    // The expected answers are worked out before any thread starts, with the web invoker's leading
    // line added to the failing one.
    std::pair<QString, QString> want[2];
    for (int i = 0; i < 2; ++i) {
        want[i] = run(direct, batches[i]);
        if (want[i].second != "<no error>")
            want[i].second = "服务器返回错误信息如下:\r\n" + want[i].second;
    }
    // The first batch must succeed; otherwise the two batches might expect the same outcome and a
    // swapped answer could go unnoticed.
    ASSERT_EQ(want[0].second, "<no error>");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < 10; ++n) {
                // Threads with neighbouring numbers send different batches at the same step: at n
                // = 0 threads 0 and 2 send the good one, 1 and 3 the failing one, and at n = 1
                // they change over.
                const int which = (t + n) % 2;
                // Mismatches are only counted here and checked after the join, so one assertion
                // covers all forty calls.
                if (run(invoker, batches[which]) != want[which])
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// A server of one connection speaking raw HTTP: it reads one request whole and writes the answer
// it is given in pieces of the size given, a moment apart (the first after the pause given).
class RawAnswerServer {
public:
    // A piece of std::size_t(-1) means the answer goes out in one send.
    RawAnswerServer(std::string answer, std::size_t piece, int pauseMs = 0)
        : answer_(std::move(answer)), piece_(piece), pauseMs_(pauseMs) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The thread starts last, when the socket already listens and the port is known, so a
        // client may connect as soon as the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    ~RawAnswerServer() {
        // The thread ends only after it has accepted a connection, so each server needs one client
        // to connect before it is destroyed.
        thread_.join();
        ::close(listener_);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/soap/IQVWebInvokerModual").arg(port_); }
    // The request as it came: head and body.
    std::string request() {
        // The join makes sure the request is complete and no longer being written. An empty thread
        // then takes the place of the finished one, so that a second call or the destructor has
        // something to join.
        thread_.join();
        thread_ = std::thread([] {});
        return request_;
    }

private:
    void serve() {
        const int c = ::accept(listener_, nullptr, nullptr);
        char buffer[64 * 1024];
        // npos stands for "length not known yet" and keeps the loop reading until the head gives
        // the real total.
        std::size_t want = std::string::npos;
        while (request_.size() < want) {
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            // Zero means the client closed and a negative value an error; either way the server
            // goes on with what it has.
            if (n <= 0)
                break;
            request_.append(buffer, std::size_t(n));
            const std::size_t headEnd = request_.find("\r\n\r\n");
            const std::size_t length = request_.find("Content-Length: ");
            // The total is fixed once, when the head is complete, so the digits of the length
            // can't be cut off. With the blank line found at 200 and a length of 100, it is 200 +
            // 4 + 100 = 304 bytes. The 16 skips the text "Content-Length: ".
            if (want == std::string::npos && headEnd != std::string::npos && length != std::string::npos)
                want = headEnd + 4 + std::stoul(request_.substr(length + 16));
        }
        // The pause follows the whole request, so the client is already waiting for the answer
        // while it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
        // With a piece of std::size_t(-1) the first step takes the position past any answer, so
        // the loop runs once. MSG_NOSIGNAL turns a client that has hung up into a failed send
        // instead of a signal that ends the process.
        for (std::size_t at = 0; at < answer_.size(); at += piece_) {
            ::send(c, answer_.data() + at, std::min(piece_, answer_.size() - at), MSG_NOSIGNAL);
            // The short gap makes it likely that the pieces reach the client in separate reads.
            if (piece_ < answer_.size())
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ::close(c);
    }

    std::string answer_;
    std::size_t piece_;
    int pauseMs_;
    int listener_ = -1;
    int port_ = 0;
    // Written by the serving thread and read through request(), which joins that thread first.
    std::string request_;
    std::thread thread_;
};

} // namespace

// The transport's request goes whole with its own headers, and every framing of an answer, in
// whatever pieces and however late it comes, is read to its end.
TEST(QVSoapTransportTest, RequestsGoWholeAndAnswersAreReadInAnyFraming) {
    const std::string small = "<answer>中文</answer>";
    std::string large(300 * 1024, 'x');
    // A letter at every 97th byte, changing with its position, makes a lost, repeated or misplaced
    // piece show up in the comparison: offset 0 has 'a', offset 97 has 't'.
    for (std::size_t i = 0; i < large.size(); i += 97)
        large[i] = char('a' + i % 26);
    const auto sized = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // Chunk sizes are hexadecimal byte counts: 5 for "<answ" and 12, that is 18, for the rest, 23
    // together. The status is 500, yet the transport must return the body, since SOAP faults
    // arrive that way.
    const std::string chunked = "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "5\r\n<answ\r\n12\r\ner>中文</answer>\r\n0\r\n\r\n";
    // No length and no chunks are given, so only the server's close marks the end of the body.
    const std::string untilClose = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + small;
    // The body is held by reference, to the strings above that outlive the table. The large case
    // sends 200 KB, more than one read of the server's buffer, and gets its answer back in seven
    // pieces.
    const struct {
        const char* name;
        std::string answer;
        std::size_t piece;
        const std::string& body;
        std::size_t envelopeSize;
        int pauseMs = 0; // before the answer's first bytes
    } cases[] = {
        {"whole", sized(small), std::size_t(-1), small, 100},
        {"a few bytes at a time", sized(small), 7, small, 100},
        {"chunked fault", chunked, 9, small, 100},
        {"until the connection closes", untilClose, 13, small, 100},
        {"large both ways", sized(large), 50000, large, 200 * 1024},
        {"whole after a pause", sized(small), std::size_t(-1), small, 100, 20},
        {"a few bytes at a time after a pause", sized(small), 7, small, 100, 20},
        {"until the connection closes after a pause", untilClose, std::size_t(-1), small, 100, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The transport only carries bytes, so the envelope need not be XML; its size is what
        // matters here.
        QByteArray envelope(qsizetype(c.envelopeSize), 'e');
        envelope[0] = '<';
        RawAnswerServer server(c.answer, c.piece, c.pauseMs);
        QVSoapTransport transport;
        transport.URL = server.url();
        QByteArray body;
        EXPECT_EQ(s(errorText([&] { body = transport.Post("urn:x#ExeCommands", envelope); })), "<no error>");
        EXPECT_EQ(body.toStdString(), c.body);
        const std::string request = server.request();
        const std::size_t headEnd = request.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos);
        // The two extra characters keep the last header's line end, so the searches below match a
        // header wherever it stands.
        const std::string head = request.substr(0, headEnd + 2);
        // rfind from position 0 looks at the start only, so this checks that the head begins with
        // the request line.
        EXPECT_EQ(head.rfind("POST /soap/IQVWebInvokerModual HTTP/1.1\r\n", 0), 0u) << head;
        EXPECT_NE(head.find("\r\nSOAPAction: \"urn:x#ExeCommands\"\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nContent-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << head;
        EXPECT_EQ(request.substr(headEnd + 4), envelope.toStdString());
    }
}

// Answers the reader takes apart otherwise than a plain one: an interim answer first, header
// lines it passes over, a deflated body; and answers broken in their framing, which fail as a
// transport failure rather than give a wrong or cut body.
TEST(QVSoapTransportTest, AnswersOutOfTheOrdinaryAndBrokenFraming) {
    const std::string body = "<answer>中文</answer>";
    // qCompress puts four bytes of length before the zlib stream. HTTP's deflate coding is the
    // stream alone, so they are cut off.
    const QByteArray zipped = qCompress(QByteArray::fromStdString(body)).mid(4); // a zlib stream
    const std::string tooLong(9000, 'a');
    // The body has 23 bytes, hence the lengths 23 and, in a chunk, hexadecimal 17. Lengths count
    // as numbers: 23 and 023 agree, while 23 and 5 contradict each other and fail. A length of 40
    // fails because the server closes after 23 bytes.
    const struct {
        const char* name;
        std::string answer;
        const char* error; // nullptr: the body comes back
    } cases[] = {
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 23\r\n\r\n" + body,
         nullptr},
        {"a line without CR and one without a colon pass",
         "HTTP/1.1 200 OK\r\nX-Odd: 1\nno colon here\r\nContent-Length: 23\r\n\r\n" + body, nullptr},
        {"a reason phrase left out", "HTTP/1.0 200\r\nContent-Length: 23\r\n\r\n" + body, nullptr},
        {"header names and the coding in capitals",
         "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: CHUNKED\r\n\r\n17\r\n" + body + "\r\n0\r\n\r\n", nullptr},
        {"a length with leading zeros, named in capitals", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 0023\r\n\r\n" + body,
         nullptr},
        {"a length given twice alike", "HTTP/1.1 200 OK\r\nContent-Length: 23\r\ncontent-length: 023\r\n\r\n" + body,
         nullptr},
        {"deflated",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + std::to_string(zipped.size()) +
             "\r\n\r\n" + zipped.toStdString(),
         nullptr},
        {"no status line", "<answer/>\r\n\r\n", "Read"},
        {"a status of two digits", "HTTP/1.1 20 OK\r\nContent-Length: 23\r\n\r\n" + body, "Read"},
        {"a header line over the limit", "HTTP/1.1 200 OK\r\nX-Long: " + tooLong + "\r\n\r\n" + body, "Read"},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + body, "Read"},
        {"a length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +23\r\n\r\n" + body, "Read"},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 23\r\nContent-Length: 5\r\n\r\n" + body,
         "Read"},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + body,
         "Read"},
        {"chunks without their last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<answ\r\n", "Read"},
        {"a content coding it cannot undo",
         "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 23\r\n\r\n" + body, "Read"},
        {"a deflated body that is not",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 23\r\n\r\n" + body, "Read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawAnswerServer server(c.answer, std::size_t(-1));
        QVSoapTransport transport;
        transport.URL = server.url();
        QByteArray got;
        const QString error = errorText([&] { got = transport.Post("urn:x#ExeCommands", "<e/>"); });
        if (c.error) {
            // The error is made of the fixed text, the address called and the kind of failure, and
            // each broken answer counts as a failed read.
            EXPECT_EQ(s(error), s("无法调用Web服务" + server.url() + ":" + c.error));
        } else {
            EXPECT_EQ(s(error), "<no error>");
            EXPECT_EQ(got.toStdString(), body);
        }
    }
}

// The request's head, byte for byte as the service's peers have always received it.
TEST(QVSoapTransportTest, TheRequestHeadIsTheOneAlwaysSent) {
    RawAnswerServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", std::size_t(-1));
    QVSoapTransport transport;
    // The query must stay in the request line; the raw server answers whatever path is asked for.
    transport.URL = server.url() + "?a=b";
    EXPECT_EQ(s(errorText([&] { transport.Post("urn:x#ExeCommands", "<e/>"); })), "<no error>");
    // The port differs from run to run, so the expected Host header is built from the address.
    const std::string port = std::to_string(QUrl(server.url()).port());
    // The whole request is compared, so a header added, dropped, respelled or moved fails the
    // test. The headers stand in alphabetical order, and the length of 4 is that of "<e/>".
    EXPECT_EQ(server.request(),
              "POST /soap/IQVWebInvokerModual?a=b HTTP/1.1\r\nAccept: */*\r\nContent-Length: 4\r\n"
              "Content-Type: text/xml; charset=utf-8\r\nHost: 127.0.0.1:" +
                  port + "\r\nSOAPAction: \"urn:x#ExeCommands\"\r\nUser-Agent: cpp-httplib/0.11.4\r\n\r\n<e/>");
}
