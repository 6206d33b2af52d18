// An answer means it is on disk: the live program killed (SIGKILL, no
// chance to save) right after it answered a change, or in the middle of
// the flush of a large library, still has every answered change when it
// starts again, and the library's lists still agree.

import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import path from 'node:path';
import { findProgram, openPage, startServer } from '../harness.js';
import { seedLibrary } from '../library.js';

const PER_SCRIPT = ['scriptTitlesArray', 'scriptTextArray', 'textSizeArray', 'isScrollNormalArray', 'colorDataArray',
  'textColorDataArray', 'isMirrorModeArray', 'isMagicScrollingArray', 'isRecordingVideoArray'];

// The library's invariants: one element per script in every per-script
// list, one library record per title, and every answered script there.
function checkLibrary(store, answered) {
  const titles = store.scriptTitlesArray.list.map((t) => t.string);
  for (const key of PER_SCRIPT) assert.equal(store[key].list.length, titles.length, `${key} has one element per script`);
  const names = store.combinedDataSource.list.filter((r) => r.record.type.string === 'Script').map((r) => r.record.name.string);
  assert.deepEqual([...names].sort(), [...titles].sort(), 'the library list names every script once');
  for (const title of answered) assert.ok(titles.includes(title), `answered, then lost: ${title}`);
}

// Where the file's log changes first: the flush has started writing.
function logStamp(dataDir) {
  try {
    const info = statSync(path.join(dataDir, 'library.sqlite-wal'), { bigint: true });
    return `${info.size}:${info.mtimeNs}`;
  } catch {
    return 'none';
  }
}

async function killed(server) {
  const exited = new Promise((resolve) => server.child.once('exit', resolve));
  server.child.kill('SIGKILL');
  await exited;
}

export const scenarios = [
  {
    name: 'a change answered just before a SIGKILL is there at the next start',
    // The program the harness started is killed on purpose.
    killsServer: true,
    seed: ({ program, dataDir }) => seedLibrary(program, dataDir, [{ title: 'Evening talk', text: 'Good evening.' }]),
    async run(t) {
      const program = findProgram();
      let server = t.server;
      for (const name of ['Talks', 'Keynotes', 'Toasts']) {
        const page = await openPage(t.browser, server.url, { width: 390, height: 844 });
        assert.equal((await t.command(page, { cmd: 'create_folder' })).ok, true);
        const answer = await t.command(page, { cmd: 'answer', fields: [name], choose: 'Save' });
        assert.equal(answer.ok, true, JSON.stringify(answer));
        await killed(server);
        await page.close();
        server = await startServer({ program, dataDir: t.server.dataDir });
      }
      const page = await openPage(t.browser, server.url, { width: 390, height: 844 });
      const store = (await t.command(page, { cmd: 'store' })).store;
      const folders = store.folders.list.map((f) => f.record.name.string);
      assert.deepEqual(folders, ['Talks', 'Keynotes', 'Toasts']);
      const titles = store.scriptTitlesArray.list.length;
      assert.equal(store.scriptTextArray.list.length, titles, 'titles and texts agree');
      await page.close();
      await server.stop();
    },
  },
  {
    name: 'killed during the flush of a 10,000-script library, every answered operation and the invariants are there',
    killsServer: true,
    seed: ({ program, dataDir }) => seedLibrary(program, dataDir, Array.from({ length: 10000 }, (_, i) => ({
      title: `Script ${i}`,
      text: `Script ${i}. ${'Good evening and welcome. '.repeat(78)}`,
    }))),
    async run(t) {
      const program = findProgram();
      const { dataDir } = t.server;
      const answered = [];
      let server = t.server;
      // Naming a new script keeps its title aside; saving it in the editor
      // writes all nine lists and the library list. Kills land in either.
      const steps = (title) => [
        { cmd: 'create_script' },
        { cmd: 'answer', fields: [title], choose: 'Create Script' },
        { cmd: 'editor_replace', text: `Text of ${title}` },
        { cmd: 'tap', name: 'saveButton' },
      ];
      for (let trial = 0; trial < 4; trial += 1) {
        const page = await openPage(t.browser, server.url, { width: 390, height: 844 });
        checkLibrary((await t.command(page, { cmd: 'store' })).store, answered);
        const done = `Done ${trial}`;
        for (const step of steps(done)) {
          const answer = await t.command(page, step);
          assert.equal(answer.ok, true, JSON.stringify(answer));
        }
        answered.push(done);
        // The operation cut short: everything up to the step whose flush
        // is killed, which alternates between the creation and the save.
        const cut = `Cut ${trial}`;
        const last = trial % 2 === 0 ? 1 : 3;
        const cutSteps = steps(cut);
        for (const step of cutSteps.slice(0, last)) assert.equal((await t.command(page, step)).ok, true);
        const before = logStamp(dataDir);
        let cutAnswered = false;
        t.command(page, cutSteps[last]).then((a) => { cutAnswered = a.ok === true; }, () => {});
        const deadline = Date.now() + 10000;
        while (logStamp(dataDir) === before && Date.now() < deadline) await new Promise((resolve) => setImmediate(resolve));
        const exited = new Promise((resolve) => server.child.once('exit', resolve));
        server.child.kill('SIGKILL');
        await exited;
        // A new script joins the library only when its editor saves it, so
        // the cut script is owed only if its save was answered before the
        // kill.
        if (last === 3 && cutAnswered) answered.push(cut);
        await page.close();
        server = await startServer({ program, dataDir });
      }
      const page = await openPage(t.browser, server.url, { width: 390, height: 844 });
      checkLibrary((await t.command(page, { cmd: 'store' })).store, answered);
      await page.close();
      await server.stop();
    },
  },
];
