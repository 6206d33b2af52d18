// Reading back the takes the live program saved: where they are, what
// ffprobe says of them, and how bright a picture of theirs is (the test
// cameras differ: a ball on black in front, colour bars at the back).

import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { onTop, tap } from './harness.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One recording run of `seconds` in the prompter on top; answers how long
// it lasted between the two taps. With `expectedTakes`, waits until the
// program lists that many takes.
export async function recordRun(t, page, seconds, expectedTakes) {
  await tap(page, onTop('[data-name="startButton"]'));
  const started = Date.now();
  await sleep(seconds * 1000);
  await tap(page, onTop('[data-name="stopButton"]'));
  const lasted = (Date.now() - started) / 1000;
  if (expectedTakes !== undefined) await waitForTakes(t, page, expectedTakes);
  return lasted;
}

// Waits until the program lists `count` takes (each whole by then).
export async function waitForTakes(t, page, count) {
  await t.waitFor(page, async (n) => (await window.cuewright.command({ cmd: 'takes' })).takes?.length === n, count);
}

export function hasFfmpeg() {
  return spawnSync('sh', ['-c', 'command -v ffprobe && command -v ffmpeg']).status === 0;
}

// The saved takes (.mov files of the saved-video folder), as paths.
export function takes(dataDir) {
  const folder = path.join(dataDir, 'Documents', 'SavedVideos');
  return readdirSync(folder).filter((name) => name.endsWith('.mov')).map((name) => path.join(folder, name));
}

export function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name,width,height,avg_frame_rate',
    '-show_entries', 'format=duration', '-of', 'json', file]).toString();
  const info = JSON.parse(out);
  const video = info.streams.find((s) => s.codec_type === 'video');
  const audio = info.streams.find((s) => s.codec_type === 'audio');
  return { duration: Number(info.format.duration), video, audio };
}

// The mean grey level (0 to 255) of the picture at `seconds`.
export function meanBrightness(file, seconds) {
  const grey = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1',
    '-vf', 'format=gray', '-f', 'rawvideo', '-'], { maxBuffer: 16 << 20 });
  let sum = 0;
  for (const value of grey) sum += value;
  return grey.length ? sum / grey.length : NaN;
}
