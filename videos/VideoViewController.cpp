/*
 * A screen that lists saved videos in a grid under a hint label and lets the presenter play, save,
 * share or delete each one. viewDidLoad reads the URLs from VideoManager and builds the grid, with
 * this controller as its data source and delegate. Each cell gets a tap and a long-press
 * recogniser once, and both find their item from the touch through itemUnder. The long press opens
 * an action sheet whose actions capture the URL and index path of that moment, and m_pressed_cell
 * keeps the pressed cell's frame for anchoring sheets on a tablet. videoURLs is the list that the
 * item count, the handlers, deletion and describe all read.
 */
#include "VideoViewController.h"

#include "CustomVideoCell.h"
#include "VideoManager.h"

#include "platform/foundation/format.h"
#include "platform/foundation/paths.h"
#include "platform/services/photo_library.h"
#include "platform/services/player.h"
#include "platform/services/share_sheet.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/gesture_recognizer.h"

namespace cw {

// Formats the list as "(a, b, c)"; an empty list gives "()".
static std::string join(std::vector<std::string> const& urls)
{
    std::string text = "(";
    for (size_t i = 0; i < urls.size(); ++i)
        text += (i ? ", " : "") + urls[i];
    return text + ")";
}

void VideoViewController::loadView()
{
    set_view(std::make_unique<View>(Rect { { 0, 0 }, context().window.size() }));
}

void VideoViewController::viewDidLoad()
{
    Screen::viewDidLoad();
    videoURLs = VideoManager::getSavedVideoURLs(context());
    context().log.line(format("Video URLs: %@", { join(videoURLs) }));

    auto& root = view();
    root.background = Color::black();

    auto hint = std::make_unique<Label>(Rect { { 0, 0 }, { root.frame.size.width, hint_height } });
    hint->name = "hintLabel";
    hint->text = hint_text;
    hint->text_color = Color::white();
    hint->alignment = TextAlignment::Center;
    hintLabel = &root.add_subview(std::move(hint));

    // Items are a quarter of the screen wide and a third of it high.
    double screen_width = context().window.size().width;
    auto layout = std::make_unique<CollectionViewFlowLayout>();
    // For a 390-point screen this is 97.5 wide by 130 high.
    layout->item_size = Size { screen_width * 0.25, screen_width / 3 };
    auto grid = std::make_unique<CollectionView>(Rect {}, std::move(layout));
    grid->name = "collectionView";
    grid->background = Color::clear();
    grid->data_source = this;
    grid->delegate = this;
    // The factory captures the screen width at load time, so every new cell starts with views
    // sized from it until layoutContent resizes them.
    grid->register_cell_class(cell_identifier, [screen_width](Rect frame) { return std::make_unique<CustomVideoCell>(frame, screen_width); });
    collectionView = &root.add_subview(std::move(grid));
    // layOutGrid dereferences collectionView, so it must come after the grid is added and the
    // pointer is set.
    layOutGrid();
    // The first layout pass, which fills the grid before it is first drawn.
    collectionView->layout_if_needed();
}

// The grid's constraints: its top 40 points below the safe area's top, its
// other edges on the main view's.
void VideoViewController::layOutGrid()
{
    auto size = view().frame.size;
    double safe_top = 0;
    // The grid starts below the hint label and takes the rest of the view's height.
    collectionView->set_frame(Rect { { 0, safe_top + hint_height }, { size.width, size.height - safe_top - hint_height } });
}

void VideoViewController::viewWillLayoutSubviews()
{
    // Layout can be asked for before viewDidLoad has built the grid; without this guard,
    // layOutGrid would dereference a null collectionView.
    if (!is_view_loaded() || !collectionView)
        return;
    // The root view follows the window's size, so a resized window also resizes the grid.
    view().frame = Rect { { 0, 0 }, context().window.size() };
    layOutGrid();
}

std::int64_t VideoViewController::collectionViewNumberOfItemsInSection(CollectionView&, std::int64_t)
{
    return static_cast<std::int64_t>(videoURLs.size());
}

CollectionViewCell& VideoViewController::collectionViewCellForItemAtIndexPath(CollectionView& grid, IndexPath path)
{
    // The cast holds because the only class registered under cell_identifier is CustomVideoCell.
    auto& cell = static_cast<CustomVideoCell&>(grid.dequeue_reusable_cell(cell_identifier, path));
    // at() throws for an item past the end of the list instead of reading beyond it.
    auto const& url = videoURLs.at(static_cast<size_t>(path.item));
    // The views are resized to the cell's frame before the image is set, because the factory sized
    // them from the screen width instead.
    cell.layoutContent();
    cell.showPreview(VideoManager::generatePreviewImageForVideoAtURL(context(), url));
    // A reused cell keeps its recognisers; they look the item up from the
    // touch, so they never go stale.
    if (!cell.recognizers_attached) {
        auto tap = std::make_unique<GestureRecognizer>(GestureRecognizer::Type::Tap);
        tap->on_action = [this](GestureRecognizer& recognizer) {
            // A tap acts once it has ended; the long press is handled separately, at its start.
            if (recognizer.state == GestureState::Ended)
                playVideo(recognizer);
        };
        cell.add_gesture_recognizer(std::move(tap));
        auto press = std::make_unique<GestureRecognizer>(GestureRecognizer::Type::LongPress);
        press->on_action = [this](GestureRecognizer& recognizer) { handleLongPress(recognizer); };
        cell.add_gesture_recognizer(std::move(press));
        cell.recognizers_attached = true;
    }
    return cell;
}

std::optional<IndexPath> VideoViewController::itemUnder(GestureRecognizer& recognizer)
{
    // Converts the touch into the grid's content coordinates, from the recogniser's view when it
    // has one.
    auto point = recognizer.view ? collectionView->content_point(*recognizer.view, recognizer.location)
                                 : collectionView->content_point(recognizer.location);
    auto path = collectionView->index_path_for_item_at_point(point);
    // A path past the end of videoURLs counts as no item, so callers can index the list with
    // whatever this returns.
    if (path && static_cast<size_t>(path->item) >= videoURLs.size())
        return std::nullopt;
    return path;
}

void VideoViewController::playVideo(GestureRecognizer& recognizer)
{
    auto path = itemUnder(recognizer);
    if (!path)
        return;
    auto player = context().services.get<PlayerService>().player_with_url(videoURLs[static_cast<size_t>(path->item)]);
    auto screen = std::make_unique<PlayerViewController>(context());
    screen->player = player;
    // Playback starts only when the presentation's completion runs.
    present(std::move(screen), true, [player] { player->play(); });
}

void VideoViewController::handleLongPress(GestureRecognizer& recognizer)
{
    // A long press reports several states; only its start opens the sheet, so one press opens one
    // sheet.
    if (recognizer.state != GestureState::Began)
        return;
    auto path = itemUnder(recognizer);
    if (!path)
        return;
    auto url = videoURLs[static_cast<size_t>(path->item)];
    // Cleared first, so that a press whose cell cannot be found never anchors to an earlier cell's
    // frame.
    m_pressed_cell.reset();
    if (auto* cell = collectionView->cell_for_item_at_index_path(*path))
        m_pressed_cell = Rect { cell->convert_to_root({ 0, 0 }), cell->frame.size };

    auto sheet = std::make_unique<AlertController>(context(), std::string {}, std::string {}, AlertStyle::ActionSheet);
    sheet->add_action("Save to Photos", AlertActionStyle::Default, [this, url](AlertController&) { saveVideoToPhotos(url); });
    sheet->add_action("Share", AlertActionStyle::Default, [this, url](AlertController&) { shareVideo(url); });
    // Delete captures the index path as it was at the press; deleteVideoAtIndexPath checks it
    // against the list again.
    sheet->add_action("Delete", AlertActionStyle::Destructive, [this, url, path = *path](AlertController&) { deleteVideoAtIndexPath(url, path); });
    // On a tablet the sheet becomes a popover anchored on the pressed cell's frame in root
    // coordinates; elsewhere no anchor is set.
    if (context().window.idiom() == Idiom::Tablet && m_pressed_cell)
        sheet->popover_anchor = PopoverAnchor { {}, &view(), *m_pressed_cell };
    present(std::move(sheet), true);
}

void VideoViewController::saveVideoToPhotos(std::optional<std::string> const& url)
{
    if (!url)
        return;
    auto& context = this->context();
    // The handle lets the later callback tell whether this controller still exists before calling
    // into it.
    auto owner = alive_handle();
    // The answer comes on the platform's queue: log there, show on the main
    // queue, and only while the gallery is still open.
    context.services.get<PhotoLibrary>().perform_changes_creating_video_asset_from_file_url(*url, [this, &context, owner](bool success, std::string const& error) {
        if (!success) {
            // A failed save is only logged; the presenter sees no alert.
            context.log.line(format("Error saving video to Photos: %@", { error }));
            return;
        }
        context.log.line("Video saved to Photos successfully.");
        context.loop.post([this, owner] {
            if (owner.alive())
                showSaveConfirmationAlert();
        });
    });
}

void VideoViewController::showSaveConfirmationAlert()
{
    // The alert is held in a shared pointer to a unique_ptr so that the deferred lambda can be
    // copied while the single alert is moved out once, when it runs.
    auto alert = std::make_shared<std::unique_ptr<AlertController>>(
        std::make_unique<AlertController>(context(), "Success", "Video saved to Photos successfully.", AlertStyle::Alert));
    (*alert)->add_action("OK", AlertActionStyle::Default);
    // Presentation waits for defer rather than happening inside this call.
    defer([this, alert] { present(std::move(*alert), true); });
}

void VideoViewController::shareVideo(std::optional<std::string> const& url)
{
    if (!url)
        return;
    auto sheet = std::make_unique<ActivityViewController>(context(), std::vector<std::string> { *url });
    // Assigning to a contact is removed from the share sheet's choices.
    sheet->excluded_activity_types = { activity_type::assign_to_contact };
    if (context().window.idiom() == Idiom::Tablet && m_pressed_cell)
        sheet->popover_anchor = PopoverAnchor { {}, &view(), *m_pressed_cell };
    present(std::move(sheet), true);
}

void VideoViewController::deleteVideoAtIndexPath(std::optional<std::string> const& url, IndexPath path)
{
    if (!url)
        return;
    // An index outside the current list, for example one left stale by an earlier deletion, is
    // ignored before erase could misuse it.
    if (path.item < 0 || static_cast<size_t>(path.item) >= videoURLs.size())
        return;
    // The entry leaves the list and the grid before the file is removed, so when the removal fails
    // it is only logged and the item stays gone from the grid.
    videoURLs.erase(videoURLs.begin() + path.item);
    collectionView->reload_data();
    std::string error;
    if (files::remove(*url, &error))
        context().log.line("Video deleted.");
    else
        context().log.line(format("Error deleting video: %@", { error }));
}

// Records the URLs under "videoURLs", in list order.
void VideoViewController::describe(Record& record) const
{
    List urls;
    for (auto const& url : videoURLs)
        urls.push_back(Value(url));
    record["videoURLs"] = Value(std::move(urls));
}

}
