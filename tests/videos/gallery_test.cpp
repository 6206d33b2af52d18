// The saved-video store and the gallery: listing, previews, playing,
// saving, sharing and deleting takes.

#include "videos_fixture.h"

#include "home/ViewController.h"
#include "platform/services/player.h"
#include "platform/services/share_sheet.h"
#include "videos/CustomVideoCell.h"
#include "videos/VideoManager.h"
#include "videos/VideoViewController.h"

#include <numbers>

namespace cw::testing {
namespace {

// Adds gallery helpers on top of the video fixture: they open the gallery from the home screen,
// find cells and their gesture recognisers, and drive those recognisers the way a finger would.
// Each helper that changes state ends with device->settle(), so later checks see the finished
// result.
class Gallery : public VideosTest {
protected:
    // Works only when the home screen is on top. Otherwise it throws, so a test that opens the
    // gallery at the wrong moment fails loudly rather than reading some other screen. Laying out
    // the collection view before returning makes its cells available to cell().
    VideoViewController& open_gallery()
    {
        auto* home = dynamic_cast<ViewController*>(device->top());
        if (!home)
            throw std::runtime_error("the home screen is not on top");
        home->menus().presentVideoViewController();
        device->settle();
        auto* gallery = device->top_as<VideoViewController>();
        if (!gallery)
            throw std::runtime_error("no gallery on top");
        gallery->collectionView->layout_if_needed();
        return *gallery;
    }
    CustomVideoCell& cell(VideoViewController& gallery, std::int64_t item)
    {
        // Cells are looked up in section 0. The lookup throws when the item has no cell, so a test
        // asking past the end fails rather than getting null.
        auto* cell = dynamic_cast<CustomVideoCell*>(gallery.collectionView->cell_for_item_at_index_path({ 0, item }));
        if (!cell)
            throw std::runtime_error("no cell for item " + std::to_string(item));
        return *cell;
    }
    GestureRecognizer& recognizer(CustomVideoCell& cell, GestureRecognizer::Type type)
    {
        // Returns the first recogniser of the given type. Tests that a reload adds no extra
        // recognisers depend on each cell having just one of each type.
        for (auto const& r : cell.gesture_recognizers())
            if (r->type == type)
                return *r;
        throw std::runtime_error("no recogniser");
    }
    void tap(CustomVideoCell& cell, Point where = { 5, 5 })
    {
        // Only the Ended state is sent, which is enough for a tap to fire. The point is relative
        // to the cell, so a negative x lands outside it.
        recognizer(cell, GestureRecognizer::Type::Tap).update(GestureState::Ended, where);
        device->settle();
    }
    void long_press(CustomVideoCell& cell, Point where = { 5, 5 })
    {
        // A long press is sent as Began followed by Ended at the same point.
        auto& press = recognizer(cell, GestureRecognizer::Type::LongPress);
        press.update(GestureState::Began, where);
        press.update(GestureState::Ended, where);
        device->settle();
    }
    bool logged_prefix(std::string const& prefix) const
    {
        // Matches any line starting with the prefix. This is used for error lines whose endings
        // carry platform-specific text.
        auto lines = device->log().lines();
        return std::any_of(lines.begin(), lines.end(), [&](auto const& line) { return line.starts_with(prefix); });
    }
};

TEST_F(Gallery, ListingAMissingFolderIsEmptyAndCreatesNothing)
{
    launch();
    // Listing a folder that does not exist returns nothing and logs an error, and the check below
    // confirms the listing does not create the folder.
    EXPECT_TRUE(VideoManager::getSavedVideoURLs(device->context()).empty());
    EXPECT_TRUE(logged_prefix("Error getting video files: "));
    EXPECT_FALSE(files::exists(folder()));

    auto& gallery = open_gallery();
    EXPECT_EQ(gallery.collectionView->number_of_items(), 0);
    EXPECT_EQ(gallery.hintLabel->text, "Tap to Play. Long Press for Options");
    EXPECT_TRUE(logged("Video URLs: ()"));
}

TEST_F(Gallery, PreviewsAreTheFrameAtTwoSecondsOrThePlaceholder)
{
    struct Case {
        char const* name;
        std::string content;
        std::optional<std::string> resource;
        bool error_logged;
    };
    // Builds a movie of the given length with seconds * 20 frames and a front-camera tag.
    auto movie = [](double seconds) { return sim::encode_test_movie({ seconds, static_cast<long>(seconds * 20), 20, "front" }); };
    // The preview is the frame at two seconds. At 20 frames a second that is frame 40, as in the
    // 10-second case. A 2-second take has only frames 0 to 39, so it gets its last frame, #39. A
    // 1.5-second take ends before two seconds and gets the placeholder. A file that is not a movie
    // gets no image and logs an error.
    for (auto const& c : std::vector<Case> {
             { "a 1.5-second take", movie(1.5), "placeHolderImage", false },
             { "a 2-second take", movie(2), "frame:take.mov#39", false },
             { "a 10-second take", movie(10), "frame:take.mov#40", false },
             { "a stray file", "not a movie", std::nullopt, true },
         }) {
        SCOPED_TRACE(c.name);
        launch();
        files::create_directory(folder());
        files::write(folder() + "/take.mov", c.content);
        auto image = VideoManager::generatePreviewImageForVideoAtURL(device->context(), folder() + "/take.mov");
        EXPECT_EQ(image ? std::optional(image->resource) : std::nullopt, c.resource);
        EXPECT_EQ(logged_prefix("Error generating preview image: "), c.error_logged);
        // Each case resets the device and removes the folder, so the next case starts with no file
        // and no log.
        device.reset();
        std::filesystem::remove_all(std::filesystem::path(folder()));
    }
}

TEST_F(Gallery, CellsShowTurnedPreviewsInTheFixedLayout)
{
    launch();
    plant_take("a.mov", 5);
    plant_take("b.mov", 1.5);
    // notes.txt is planted as a take and then overwritten with text. It still counts as an entry
    // but cannot give a preview.
    plant_take("notes.txt", 0);
    files::write(folder() + "/notes.txt", "stray");
    auto& gallery = open_gallery();
    ASSERT_EQ(gallery.videoURLs.size(), 3u) << "every entry counts as a take";
    EXPECT_EQ(gallery.view().background, Color::black());
    double w = device->context().window.size().width;
    // The item is a quarter of the window wide and a third of it tall; in a 320-point window that
    // is 80 by about 106.7. The grid starts 40 points down, under the hint label, which is 40
    // points tall.
    EXPECT_EQ(gallery.collectionView->layout().item_size, (Size { w * 0.25, w / 3 }));
    EXPECT_EQ(gallery.collectionView->frame.origin.y, 40);
    EXPECT_EQ(gallery.hintLabel->frame, (Rect { { 0, 0 }, { gallery.view().frame.size.width, 40 } }));

    EXPECT_EQ(cell(gallery, 0).previewImageView->image->resource, "frame:a.mov#40");
    // b.mov lasts 1.5 seconds, shorter than the two-second preview point, so its cell shows the
    // placeholder.
    EXPECT_EQ(cell(gallery, 1).previewImageView->image->resource, "placeHolderImage");
    EXPECT_FALSE(cell(gallery, 2).previewImageView->image) << "no picture for a stray file";
    // Each preview is turned a quarter turn (pi / 2).
    EXPECT_EQ(cell(gallery, 0).previewImageView->transform, AffineTransform::rotation(std::numbers::pi / 2));
    // A preview fits its cell whole, keeping the picture's proportions.
    EXPECT_EQ(cell(gallery, 0).previewImageView->content_mode, ImageView::ContentMode::AspectFit);
    Record drawn;
    cell(gallery, 0).previewImageView->describe(drawn);
    EXPECT_EQ(drawn["contentMode"], Value("aspectFit"));

    // Configuring a cell again does not stack recognisers on it.
    gallery.collectionView->reload_data();
    gallery.collectionView->layout_if_needed();
    // Two recognisers means one tap and one long press, even after the cell is configured a second
    // time.
    EXPECT_EQ(cell(gallery, 0).gesture_recognizers().size(), 2u);
}

TEST_F(Gallery, ATapPlaysTheTakeUnderIt)
{
    launch();
    plant_take("a.mov", 5);
    plant_take("b.mov", 5);
    auto& gallery = open_gallery();
    auto& second = cell(gallery, 1);

    // Between two cells: nothing happens.
    tap(second, { -5, 5 });
    long_press(second, { -5, 5 });
    EXPECT_EQ(device->top(), &gallery);

    tap(second);
    auto* player = device->top_as<PlayerViewController>();
    ASSERT_NE(player, nullptr);
    // The player gets the second cell's file, so the tap is matched to its own cell, not to the
    // first one.
    EXPECT_EQ(player->player->url(), folder() + "/b.mov");
    EXPECT_TRUE(player->player->is_playing());
    EXPECT_TRUE(gallery.last_presentation_animated());
}

TEST_F(Gallery, DeletingTheSecondOfThreeTakes)
{
    launch();
    for (auto name : { "a.mov", "b.mov", "c.mov" })
        plant_take(name, 5);
    auto& gallery = open_gallery();
    long_press(cell(gallery, 1));
    auto* sheet = device->alert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->style(), AlertStyle::ActionSheet);
    // The sheet has an empty title and offers exactly these three actions in this order, with
    // Delete marked destructive.
    EXPECT_EQ(sheet->alert_title(), "");
    std::vector<std::pair<std::string, AlertActionStyle>> actions;
    for (auto const& action : sheet->actions())
        actions.emplace_back(action.title, action.style);
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, AlertActionStyle>> {
                           { "Save to Photos", AlertActionStyle::Default },
                           { "Share", AlertActionStyle::Default },
                           { "Delete", AlertActionStyle::Destructive },
                       }));
    ASSERT_TRUE(device->choose("Delete"));
    device->settle();
    // The middle take leaves the list, the grid and the folder, and the remaining two keep their
    // order.
    EXPECT_EQ(gallery.videoURLs, (std::vector<std::string> { folder() + "/a.mov", folder() + "/c.mov" }));
    EXPECT_EQ(gallery.collectionView->number_of_items(), 2);
    EXPECT_EQ(saved(), (std::vector<std::string> { "a.mov", "c.mov" }));
    EXPECT_TRUE(logged("Video deleted."));
}

TEST_F(Gallery, DeletingAFolderEntryRemovesItWithItsContents)
{
    launch();
    plant_take("a.mov", 5);
    files::create_directory(folder() + "/b.mov");
    files::write(folder() + "/b.mov/inside", "bytes");
    auto& gallery = open_gallery();
    ASSERT_EQ(gallery.videoURLs.size(), 2u);
    // Calls the delete method directly with the folder's path and index. A directory entry is
    // removed together with everything inside it.
    gallery.deleteVideoAtIndexPath(folder() + "/b.mov", { 0, 1 });
    EXPECT_FALSE(files::exists(folder() + "/b.mov"));
    EXPECT_EQ(saved(), (std::vector<std::string> { "a.mov" }));
    EXPECT_TRUE(logged("Video deleted."));
}

TEST_F(Gallery, AFailedDeleteStillLeavesTheGrid)
{
    launch();
    plant_take("a.mov", 5);
    auto& gallery = open_gallery();
    // The file is removed behind the gallery's back, so the delete fails. The entry still leaves
    // the list, and the error is logged.
    files::remove(folder() + "/a.mov");
    gallery.deleteVideoAtIndexPath(folder() + "/a.mov", { 0, 0 });
    EXPECT_TRUE(gallery.videoURLs.empty());
    EXPECT_TRUE(logged_prefix("Error deleting video: "));
}

TEST_F(Gallery, SavingConfirmsOnlyWhenThePhotoLibraryAccepts)
{
    for (bool grants : { true, false }) {
        SCOPED_TRACE(grants ? "granted" : "refused");
        launch();
        // The photo library's answer is set before the gallery opens, so the save sees it.
        platform().photos->grants = grants;
        plant_take("a.mov", 5);
        auto& gallery = open_gallery();
        long_press(cell(gallery, 0));
        ASSERT_TRUE(device->choose("Save to Photos"));
        device->settle();
        EXPECT_EQ(platform().photos->video_assets().size(), grants ? 1u : 0u);
        EXPECT_EQ(logged("Video saved to Photos successfully."), grants);
        EXPECT_EQ(logged_prefix("Error saving video to Photos: "), !grants);
        auto* alert = device->alert();
        if (grants) {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->alert_title(), "Success");
            EXPECT_EQ(alert->message(), "Video saved to Photos successfully.");
            ASSERT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->actions()[0].title, "OK");
            ASSERT_TRUE(device->choose("OK"));
            device->settle();
            // After OK the gallery is on top again, so no second alert was queued behind the
            // first.
            EXPECT_EQ(device->top(), &gallery) << "one alert only";
        } else {
            // A refused save is only logged; no alert is shown.
            EXPECT_EQ(alert, nullptr);
            EXPECT_EQ(device->top(), &gallery);
        }
        device.reset();
    }
}

TEST_F(Gallery, TheShareSheetOffersNoAssignToContact)
{
    for (auto idiom : { Idiom::Phone, Idiom::Tablet }) {
        SimDeviceOptions options;
        options.idiom = idiom;
        launch({ ScriptSeed {} }, options);
        plant_take("a.mov", 5);
        auto& gallery = open_gallery();
        long_press(cell(gallery, 0));
        // The action sheet, and later the share sheet, gets a popover anchor only on a tablet.
        EXPECT_EQ(device->alert()->popover_anchor.has_value(), idiom == Idiom::Tablet);
        ASSERT_TRUE(device->choose("Share"));
        device->settle();
        auto* sheet = device->top_as<ActivityViewController>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->activity_items(), (std::vector<std::string> { folder() + "/a.mov" }));
        auto offered = sheet->offered_activity_types();
        EXPECT_FALSE(offered.empty());
        // Some activities are offered, and assigning to a contact is never among them.
        EXPECT_EQ(std::find(offered.begin(), offered.end(), activity_type::assign_to_contact), offered.end());
        EXPECT_EQ(sheet->popover_anchor.has_value(), idiom == Idiom::Tablet);
        ASSERT_TRUE(sheet->choose(activity_type::mail));
        // Choosing mail records exactly one performed share with the platform.
        ASSERT_EQ(platform().share->performed.size(), 1u);
        device.reset();
    }
}

TEST_F(Gallery, ARecordedTakeShowsUpAtTheNextOpening)
{
    launch();
    // A real recording run of 3 seconds, then popping the prompter back to the home screen, is how
    // a take reaches the folder here.
    open_prompter();
    run_for(3);
    device->app().navigation()->pop(false);
    device->settle();
    auto& gallery = open_gallery();
    ASSERT_EQ(gallery.videoURLs.size(), 1u);
    // rfind with position 0 tests for a prefix. The cell shows a frame from a file whose name
    // starts with video_, which is the name given to recorded takes.
    EXPECT_EQ(cell(gallery, 0).previewImageView->image->resource.rfind("frame:video_", 0), 0u);
}

}
}
