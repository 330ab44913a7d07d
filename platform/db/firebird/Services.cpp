/*
 * Looks up and creates server user accounts through Firebird's service manager. The constructor
 * attaches to the service and the destructor detaches; in between, UserExists and AddUser each
 * build a byte block of parameters, start an action with it and query the service for its outcome.
 * Firebird errors reach the caller as EDatabaseError.
 */
#include "platform/db/Firebird.h"

#include "platform/db/firebird/Library.h"
#include "platform/db/firebird/Status.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace platform::db {

struct TFbServiceManager::TImpl {
    fb::TFbLibrary* lib = nullptr;
    // Stays null until the attachment succeeds; owned by the TFbServiceManager, whose destructor
    // gives it up.
    IService* svc = nullptr;
};

TFbServiceManager::TFbServiceManager(const std::string& clientLibrary, const std::string& hostAndPort,
                                     const std::string& user, const std::string& password)
    : impl_(std::make_unique<TImpl>()) {
    impl_->lib = &fb::Library(clientLibrary);
    fb::TStatus status(impl_->lib->master);
    // Declared outside the try so that the handler can dispose of the builder when a later step
    // fails.
    IXpbBuilder* spb = nullptr;
    try {
        spb = impl_->lib->util->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&status, isc_spb_user_name, user.c_str());
        spb->insertString(&status, isc_spb_password, password.c_str());
        // The service's name follows the host: "server/3050" becomes "server/3050:service_mgr".
        std::string target = hostAndPort + ":service_mgr";
        impl_->svc = impl_->lib->provider->attachServiceManager(&status, target.c_str(), spb->getBufferLength(&status),
                                                                spb->getBuffer(&status));
        spb->dispose();
    } catch (const FbException& e) {
        if (spb) spb->dispose();
        throw EDatabaseError(fb::FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

TFbServiceManager::~TFbServiceManager() {
    if (!impl_ || !impl_->svc) return;
    fb::TStatus status(impl_->lib->master);
    try {
        impl_->svc->detach(&status);
    } catch (const FbException&) {
        // A successful detach gives up the reference itself; after a failed one it must be
        // released here, and the exception must not leave the destructor.
        impl_->svc->release();
    }
}

namespace {

// Appends one tagged string: the tag, a two-byte length with the low byte first, then the
// characters without a terminator. A value of 300 bytes (0x012C) gets the length bytes 0x2C, 0x01;
// an empty one gets two zero bytes and nothing after them.
void PutString(std::vector<unsigned char>& spb, unsigned char tag, const std::string& value) {
    spb.push_back(tag);
    auto len = static_cast<unsigned short>(value.size());
    spb.push_back(static_cast<unsigned char>(len & 0xFF));
    spb.push_back(static_cast<unsigned char>(len >> 8));
    spb.insert(spb.end(), value.begin(), value.end());
}

}  // namespace

bool TFbServiceManager::UserExists(const std::string& userName) {
    // The action code must be the first byte of the block; its arguments follow.
    std::vector<unsigned char> spb{isc_action_svc_display_user};
    PutString(spb, isc_spb_sec_username, userName);
    fb::TStatus status(impl_->lib->master);
    try {
        impl_->svc->start(&status, static_cast<unsigned>(spb.size()), spb.data());
        const unsigned char items[] = {isc_info_svc_get_users};
        unsigned char buf[8192];
        impl_->svc->query(&status, 0, nullptr, sizeof items, items, sizeof buf, buf);
        // isc_info_svc_get_users, 2-byte length, then isc_spb_sec_username entries; any entry means found.
        if (buf[0] != isc_info_svc_get_users) return false;
        // Low byte first, as in PutString: bytes 0x05, 0x01 give 261.
        unsigned len = static_cast<unsigned>(buf[1]) | (static_cast<unsigned>(buf[2]) << 8);
        // Starts past the tag and the two length bytes. The second bound keeps the scan inside buf
        // if the length reaches beyond it, and a length of zero falls through to false.
        for (unsigned i = 3; i < 3 + len && i < sizeof buf; ++i)
            if (buf[i] == isc_spb_sec_username) return true;
        return false;
    } catch (const FbException& e) {
        throw EDatabaseError(fb::FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

void TFbServiceManager::AddUser(const std::string& userName, const std::string& password, const std::string& firstName) {
    std::vector<unsigned char> spb{isc_action_svc_add_user};
    PutString(spb, isc_spb_sec_username, userName);
    PutString(spb, isc_spb_sec_password, password);
    PutString(spb, isc_spb_sec_firstname, firstName);
    PutString(spb, isc_spb_sec_middlename, "");
    PutString(spb, isc_spb_sec_lastname, "");
    // The group id is a four-byte integer, so it carries no length, unlike the strings; all four
    // bytes are zero.
    spb.push_back(isc_spb_sec_groupid);
    for (int k = 0; k < 4; ++k) spb.push_back(0);
    fb::TStatus status(impl_->lib->master);
    try {
        impl_->svc->start(&status, static_cast<unsigned>(spb.size()), spb.data());
        // Wait for the service to finish the action.
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buf[1024];
        impl_->svc->query(&status, 0, nullptr, sizeof items, items, sizeof buf, buf);
    } catch (const FbException& e) {
        throw EDatabaseError(fb::FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

}  // namespace platform::db
