// Takes recorded by the live program are real movies: GStreamer's test
// cameras (--camera test) film, and ffprobe reads back what was written to
// the saved-video folder: the length of the run, 640×480 at 20 frames a
// second, H.264 with AAC sound; a run past the cap ends at 60 seconds.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { onTop, tap } from '../harness.js';
import { seedLibrary } from '../library.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name,width,height,avg_frame_rate',
    '-show_entries', 'format=duration', '-of', 'json', file]).toString();
  const info = JSON.parse(out);
  const video = info.streams.find((s) => s.codec_type === 'video');
  const audio = info.streams.find((s) => s.codec_type === 'audio');
  return { duration: Number(info.format.duration), video, audio };
}

function takes(dataDir) {
  const folder = path.join(dataDir, 'Documents', 'SavedVideos');
  return readdirSync(folder).filter((name) => name.endsWith('.mov')).map((name) => path.join(folder, name));
}

// One run of `seconds`; answers how long it lasted between the two taps.
// With `expectedTakes`, waits until the program lists that many takes.
async function run(t, page, seconds, expectedTakes) {
  await tap(page, t.onTop('[data-name="startButton"]'));
  const started = Date.now();
  await sleep(seconds * 1000);
  await tap(page, t.onTop('[data-name="stopButton"]'));
  const lasted = (Date.now() - started) / 1000;
  if (expectedTakes !== undefined) {
    await t.waitFor(page, async (n) => (await window.cuewright.command({ cmd: 'takes' })).takes?.length === n, expectedTakes);
  }
  return lasted;
}

const seed = ({ program, dataDir }) => {
  if (spawnSync('sh', ['-c', 'command -v ffprobe']).status !== 0) return { skip: 'needs ffprobe (ffmpeg)' };
  seedLibrary(program, dataDir, [{ title: 'Take one', text: 'Lights, camera.' }]);
  return {};
};

// One movie as the issue asks it to be: its length, 640×480 at 20 fps,
// H.264 with AAC.
function checkMovie(file, seconds, lasted) {
  const movie = probe(file);
  assert.ok(movie.video && movie.audio, `${file}: a picture and a sound track`);
  assert.equal(movie.video.codec_name, 'h264');
  assert.equal(movie.audio.codec_name, 'aac');
  assert.equal(movie.video.width, 640);
  assert.equal(movie.video.height, 480);
  assert.equal(movie.video.avg_frame_rate, '20/1');
  assert.ok(Math.abs(movie.duration - seconds) <= 0.3 + Math.abs(lasted - seconds), `${movie.duration} s`);
}

export const scenarios = [
  {
    name: 'a run of five seconds gives a real movie of that length, 640x480 at 20 fps',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      const lasted = await run(t, page, 5, 1);
      await t.until(async () => takes(t.server.dataDir).length === 1, 'the take in the saved-video folder');
      checkMovie(takes(t.server.dataDir)[0], 5, lasted);
    },
  },
  {
    // The second start comes at once, while the first take may still be
    // being finished: it must not cost the first take.
    name: 'two runs in a row give two movies',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      const first = await run(t, page, 5);
      const second = await run(t, page, 5, 2);
      await t.until(async () => takes(t.server.dataDir).length === 2, 'two takes in the saved-video folder');
      for (const file of takes(t.server.dataDir)) checkMovie(file, 5, Math.max(first, second));
    },
  },
  {
    name: 'a run past the cap ends its take at sixty seconds',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      await run(t, page, 75, 1);
      await t.until(async () => takes(t.server.dataDir).length === 1, 'the take in the saved-video folder');
      const [file] = takes(t.server.dataDir);
      const movie = probe(file);
      assert.ok(Math.abs(movie.duration - 60) <= 0.3, `${movie.duration} s`);
    },
  },
];
