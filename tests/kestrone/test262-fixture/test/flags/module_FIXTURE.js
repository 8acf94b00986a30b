export const fromFixture = 1;
