/*
 * Answers null for repository and synchronisation alike, through one shared object made on the
 * first call and kept afterwards.
 */
#include "library/CurrentLibrary.h"

namespace {

class NoLibrary final : public CurrentLibrary
{
public:
    LibraryRepository* repository() const override { return nullptr; }
    LibrarySyncService* sync() override { return nullptr; }
};

} // namespace

CurrentLibrary& CurrentLibrary::none()
{
    static NoLibrary nothing;
    return nothing;
}
