// Takes in the browser: a run recorded in the prompter, then played, shared
// (a download) and deleted in the video gallery. The cameras are
// GStreamer's test pictures (--camera test), so a take is a real movie.

import assert from 'node:assert/strict';
import { onTop, tap } from '../harness.js';
import { seedLibrary } from '../library.js';



async function recordATake(t, page) {
  await t.openRecordingPrompter(page);
  await tap(page, t.onTop('[data-name="startButton"]'));
  await t.waitFor(page, () => document.querySelector('#window > .layer:last-of-type [data-name="stopButton"]')?.offsetParent !== null);
  // The camera's live picture shows behind the text while it records.
  await t.waitFor(page, () => {
    const preview = document.querySelector('#window > .layer:last-of-type .camera-preview');
    return preview && preview.naturalWidth > 0;
  });
  await new Promise((resolve) => setTimeout(resolve, 2500));
  await tap(page, t.onTop('[data-name="stopButton"]'));
  await t.waitFor(page, async () => (await window.cuewright.command({ cmd: 'takes' })).takes?.length === 1);
  await tap(page, onTop('.navbar-back'));
  await t.waitForTop(page, 'ViewController');
}

export const scenarios = [
  {
    name: 'a recorded take is played, downloaded and deleted in the gallery',
    args: ['--camera', 'test'],
    seed: ({ program, dataDir }) => seedLibrary(program, dataDir, [{ title: 'Take one', text: 'Lights, camera.' }]),
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await recordATake(t, page);

      await tap(page, '[data-name="cameraBtn"]');
      await t.waitForTop(page, 'VideoViewController');
      const take = t.onTop('[data-type="CustomVideoCell"]');
      await page.waitForSelector(take);
      // The tile shows the take's own picture, served by the program.
      const picture = await page.evaluate(async (cell) => {
        const frame = [...document.querySelectorAll(`${cell} [data-resource]`)].find((el) => el.dataset.resource.startsWith('frame:'));
        if (!frame) return null;
        const response = await fetch(`/frame?r=${encodeURIComponent(frame.dataset.resource)}`);
        return { status: response.status, type: response.headers.get('content-type'), bytes: (await response.arrayBuffer()).byteLength };
      }, take);
      assert.ok(picture, 'a frame of the take in its tile');
      assert.equal(picture.status, 200);
      assert.equal(picture.type, 'image/jpeg');
      assert.ok(picture.bytes > 1000, `a real picture, not ${picture.bytes} bytes`);

      await tap(page, take);
      await t.waitForTop(page, 'PlayerViewController');
      const source = await page.getAttribute('.player-video', 'src');
      assert.match(source, /^\/media\/video_[0-9A-F-]{36}\.mov$/);
      // The player seeks with range requests.
      const range = await page.evaluate(async (url) => {
        const response = await fetch(url, { headers: { Range: 'bytes=0-3' } });
        return { status: response.status, length: (await response.arrayBuffer()).byteLength };
      }, source);
      assert.deepEqual(range, { status: 206, length: 4 });
      // The page's player plays the movie, as long as it was recorded.
      const played = await page.evaluate(async () => {
        const video = document.querySelector('.player-video');
        video.muted = true;
        await video.play();
        await new Promise((resolve) => (video.currentTime > 0.2 ? resolve() : video.addEventListener('timeupdate', function wait() {
          if (video.currentTime > 0.2) { video.removeEventListener('timeupdate', wait); resolve(); }
        })));
        return { duration: video.duration, playing: !video.paused };
      });
      assert.ok(played.playing, 'the take plays');
      assert.ok(played.duration > 2 && played.duration < 6, `a take of about three seconds, not ${played.duration}`);
      await tap(page, t.onTop('[data-name="doneButton"]'));
      await t.waitForTop(page, 'VideoViewController');

      await t.pressUntilSheet(page, take);
      await tap(page, '.alert-action[data-action="Share"]');
      await t.waitForTop(page, 'ActivityViewController');
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        tap(page, t.onTop('[data-name="activity_saveToFiles"]')),
      ]);
      assert.match(download.suggestedFilename(), /^video_[0-9A-F-]{36}\.mov$/);
      await t.waitForTop(page, 'VideoViewController');

      await t.pressUntilSheet(page, take);
      await tap(page, '.alert-action[data-action="Delete"]');
      await t.waitFor(page, () => !document.querySelector('#window > .layer:last-of-type [data-type="CustomVideoCell"]'));
      assert.equal((await t.command(page, { cmd: 'takes' })).takes.length, 0);

      await page.keyboard.press('Escape');
      await t.waitForTop(page, 'ViewController');
    },
  },
];
