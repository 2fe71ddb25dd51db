// The word that names a worker's part of an export.
#include "app/worker_part.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

TEST(WorkerPart, APartArgumentReadsBackAndNothingElseDoes) {
    auto pictures = parsePartArgument(partArgument({"a b:c.mkv", false, 3}));
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->file, "a b:c.mkv");
    EXPECT_FALSE(pictures->sound);
    EXPECT_EQ(pictures->threads, 3);
    auto sound = parsePartArgument(partArgument({"s.mp4", true}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->file, "s.mp4");
    EXPECT_TRUE(sound->sound);
    for (const char* bad : {"", "queue:", "queue:1:", "queue:x:f", "queue:-1:f", "queue:0:f", "queue:9999:f",
                            "video:0:600:1:f", "sound:", "audio:f",
                            // a name in the export's folder, nowhere else
                            "queue:1:victim.txt/", "queue:1:../victim.txt", "queue:1:..", "sound:/dev/full", "sound:..",
                            "sound:.", "sound:../f"})
        EXPECT_FALSE(parsePartArgument(bad)) << bad;
}

}  // namespace
}  // namespace sv
