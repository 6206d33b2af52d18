// An answer means it is on disk: the live program killed (SIGKILL, no
// chance to save) right after it answered a change still has the change
// when it starts again, and the library's lists still agree.

import assert from 'node:assert/strict';
import { findProgram, openPage, startServer } from '../harness.js';
import { seedLibrary } from '../library.js';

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
];
