// The page of `tagbox export --format html` opened from its file: the
// contents, the filter that its script shows, a word typed that hides the
// rows, disks and contents lines that do not hold it, the field cleared
// that shows them all again.
//
//   node filter_export.mjs FILE_URL OUTPUT_FOLDER
import { withPage } from './browser_kit.mjs';

const [address, output] = process.argv.slice(2);
await withPage(output, async (page, expect, shot) => {
  await page.goto(address);
  const rows = page.locator('main tbody tr');
  const shownRows = () => page.locator('main tbody tr:visible').count();
  const shownDisks = () => page.locator('main > section:visible').count();
  const shownContents = () => page.locator('nav li:visible').count();
  const field = page.getByLabel('Filter');
  expect(await field.isVisible(), 'the script shows the filter');
  const all = await rows.count();
  expect(all === 64 && (await shownRows()) === all, `every row shows at first: ${all}`);
  expect((await shownContents()) === 3, 'the contents name the three disks');
  await shot('export');

  await field.fill('dbase');
  await page.waitForFunction(() => document.getElementById('filter-told').textContent !== '');
  expect((await shownRows()) === 2, `DBASE.EXE and DBASE.OVL are left: ${await shownRows()}`);
  expect((await shownDisks()) === 1 && (await shownContents()) === 1, 'only the disk TOOLS is left');
  expect((await page.locator('#filter-told').textContent()) === '1 of 3 disks, 2 rows shown', 'the count told');
  await shot('export-filtered');

  await field.fill('f6');
  await page.waitForFunction(() => document.getElementById('filter-told').textContent.includes('10 rows'));
  expect((await shownDisks()) === 1, 'F60.EXE to F69.EXE, all on MANY');

  await field.fill('');
  await page.waitForFunction(() => document.getElementById('filter-told').textContent === '');
  expect((await shownRows()) === all && (await shownDisks()) === 3, 'cleared, everything shows again');
  await shot('export-cleared');
});
