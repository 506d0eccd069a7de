/*
 * Replaces a file by writing a temporary one and moving it into place only when opening, writing
 * and flushing have all succeeded.
 */
#include "AtomicFile.h"

namespace corvane
{
    bool replaceAtomically (const juce::File& target, const std::function<void (juce::OutputStream&)>& write)
    {
        const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".tmp").getNonexistentSibling (false);
        juce::TemporaryFile guard (target, temporary); // deletes the temporary file on failure

        {
            // The inner scope closes the stream before the move, which an open handle could block
            // on Windows.
            juce::FileOutputStream out (guard.getFile());

            if (! out.openedOk())
                return false;

            write (out);
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return guard.overwriteTargetFileWithTemporary();
    }
}
